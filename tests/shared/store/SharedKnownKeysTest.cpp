/*
 * Checks the list of known keys that a store keeps, mainly in its file form, by writing
 * KnownKeys.json as raw bytes, calling list and update, and comparing the bytes afterwards. An
 * update hands the current keys to an edit function and writes only if the edit succeeds and
 * changes something. The helpers build one key twice, as a value and as the exact JSON expected
 * for it, so the two must be kept in step. The last test runs the same calls on the file store and
 * the memory store through their common interface.
 */
#include "shared/store/NativeSharedFileStore.h"
#include "shared/store/NativeSharedMemoryStore.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Error = NativeSharedStoreError;
using Edit = NativeKnownKeyStore::Edit;

NativeKnownKey known(const QString& userId, const QString& keyId, qint64 version = 1)
{
    NativeKnownKey key;
    key.userId = userId;
    key.keyId = keyId;
    key.publicKey = u"pk-"_qs + keyId;
    key.version = version;
    key.firstSeenAt = 100;
    key.state = NativeKnownKey::State::trusted;
    return key;
}

// Must match what the store writes byte for byte: keys in alphabetical order and no spaces. extra
// is put before the closing brace and so has to begin with its own comma. The version is fixed at
// 1, the default in known.
QByteArray row(const QString& userId, const QString& keyId, const QByteArray& extra = {})
{
    return "{\"confirmed\":false,\"firstSeenAt\":100,\"keyId\":\"" + keyId.toUtf8() + "\",\"publicKey\":\"pk-"
        + keyId.toUtf8() + "\",\"state\":\"trusted\",\"userId\":\"" + userId.toUtf8() + "\",\"version\":1" + extra
        + "}";
}

// The key is captured by value, since the edit runs after this function has returned.
Edit adding(NativeKnownKey key)
{
    return [key](QList<NativeKnownKey>& keys) -> std::expected<void, NativeAnyError> {
        keys.append(key);
        return {};
    };
}

// Reverses the list and still counts as no change, because the order of the keys carries no
// meaning for the store.
const Edit nothing = [](QList<NativeKnownKey>& keys) -> std::expected<void, NativeAnyError> {
    std::reverse(keys.begin(), keys.end());
    return {};
};

// update reports a NativeAnyError, which can hold errors of different types, so the type is tested
// before the value is compared.
bool isUnavailable(const std::expected<void, NativeAnyError>& result)
{
    return !result && result.error().as<Error>() && *result.error().as<Error>() == Error::unavailable();
}

class SharedKnownKeys : public testing::Test {
protected:
    QTemporaryDir dir;
    NativeSharedFileStore store{dir.path()};
    QString path = dir.path() + u"/KnownKeys.json"_qs;

    template<typename T> static auto sync(T task) { return waitForTask(std::move(task)); }
    void write(const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray read() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(SharedKnownKeys, TheFirstChangingUpdateMakesTheFile)
{
    EXPECT_EQ(sync(store.list(std::nullopt)), QList<NativeKnownKey>());
    EXPECT_EQ(sync(store.list(u"u1"_qs)), QList<NativeKnownKey>());
    ASSERT_TRUE(sync(store.update(nothing)));
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(sync(store.update(adding(known(u"u1"_qs, u"k1"_qs)))));
    // Exact bytes, not just equal keys: this is the form the later tests build on.
    EXPECT_EQ(read(), "[" + row(u"u1"_qs, u"k1"_qs) + "]");
    EXPECT_EQ(sync(store.list(u"u1"_qs)), QList<NativeKnownKey>{known(u"u1"_qs, u"k1"_qs)});
}

TEST_F(SharedKnownKeys, AnUpdateThatChangesNothingLeavesTheBytes)
{
    // Line breaks, rows out of order, an unknown key and u1/k9 twice. All of it is readable, yet
    // none of it is how the store would write it.
    const QByteArray file = "[\n " + row(u"u2"_qs, u"k2"_qs) + ",\n " + row(u"u1"_qs, u"k9"_qs) + ","
        + row(u"u1"_qs, u"k1"_qs, ",\"extra\":1") + "," + row(u"u1"_qs, u"k9"_qs) + "\n]";
    write(file);
    QStringList listed;
    const auto keys = sync(store.list(std::nullopt));
    for (const auto& key : *keys)
        listed.append(key.userId + u'/' + key.keyId);
    EXPECT_EQ(listed, (QStringList{u"u1/k1"_qs, u"u1/k9"_qs, u"u2/k2"_qs}));
    ASSERT_TRUE(sync(store.update(nothing)));
    // Tidying up alone is no reason to write: the file keeps its order, spaces and duplicate.
    EXPECT_EQ(read(), file);

    // The next changing update drops duplicates and keys the record does not declare.
    ASSERT_TRUE(sync(store.update(adding(known(u"u3"_qs, u"k3"_qs)))));
    EXPECT_EQ(read(),
              "[" + row(u"u1"_qs, u"k1"_qs) + "," + row(u"u1"_qs, u"k9"_qs) + "," + row(u"u2"_qs, u"k2"_qs) + ","
                  + row(u"u3"_qs, u"k3"_qs) + "]");
}

TEST_F(SharedKnownKeys, AMemberWithAnUnreadableRowIsWithheldAndKeptByteForByte)
{
    // The null rank makes this row unreadable, whereas an unknown key, as in the test above, does
    // not.
    const QByteArray odd = row(u"u2"_qs, u"k0"_qs, ",\"rank\":null");
    const QByteArray good = row(u"u2"_qs, u"k5"_qs);
    write("[" + good + " , " + row(u"u1"_qs, u"k1"_qs) + "," + odd + "]");

    // u2 is left out entirely, including the good row k5. Asking for u2 by name gives an error
    // instead, so a caller cannot take the member for one without keys.
    EXPECT_EQ(sync(store.list(std::nullopt)), QList<NativeKnownKey>{known(u"u1"_qs, u"k1"_qs)});
    EXPECT_EQ(sync(store.list(u"u2"_qs)), std::unexpected(Error::unavailable()));
    EXPECT_TRUE(sync(store.list(u"u1"_qs)));
    EXPECT_TRUE(isUnavailable(sync(store.update(adding(known(u"u2"_qs, u"k7"_qs))))));

    ASSERT_TRUE(sync(store.update(adding(known(u"u1"_qs, u"k2"_qs)))));
    // u1's rows are written anew and sorted. u2's follow with their old bytes and in their old
    // order, k5 before k0.
    EXPECT_EQ(read(), "[" + row(u"u1"_qs, u"k1"_qs) + "," + row(u"u1"_qs, u"k2"_qs) + "," + good + "," + odd + "]");
}

TEST_F(SharedKnownKeys, AFileThatNamesNoMemberIsUnusable)
{
    // Without a readable user id a row cannot be tied to a member and withheld on its own, so the
    // whole file is refused, even when another row is good, as in the last case.
    for (const QByteArray& bytes :
         {QByteArray("{}"), QByteArray(""), QByteArray("[5]"), QByteArray("[{\"keyId\":\"k\"}]"),
          QByteArray("[" + row(u"u1"_qs, u"k1"_qs) + ",{\"userId\":3}]")}) {
        write(bytes);
        EXPECT_EQ(sync(store.list(std::nullopt)), std::unexpected(Error::unavailable())) << bytes.constData();
        EXPECT_TRUE(isUnavailable(sync(store.update(adding(known(u"u9"_qs, u"k"_qs)))))) << bytes.constData();
        EXPECT_EQ(read(), bytes);
    }
    // An empty array is a valid list with no keys, unlike the empty file above.
    write(" [ \n ] ");
    EXPECT_EQ(sync(store.list(std::nullopt)), QList<NativeKnownKey>());
}

TEST(SharedKnownKeyStores, AnEditsOwnErrorComesOutAndNothingChanges)
{
    QTemporaryDir dir;
    NativeSharedFileStore files(dir.path());
    NativeSharedMemoryStore memory;
    // A type the stores know nothing of, to show that an edit's error passes through unchanged.
    struct Refusal {
        int code;
    };
    for (NativeKnownKeyStore* store : std::initializer_list<NativeKnownKeyStore*>{&files, &memory}) {
        ASSERT_TRUE(waitForTask(store->update(adding(known(u"u1"_qs, u"k1"_qs)))));
        const auto result =
            waitForTask(store->update([](QList<NativeKnownKey>& keys) -> std::expected<void, NativeAnyError> {
                // Emptied before refusing: the key must still be listed afterwards, so the edit's
                // changes count only when it succeeds.
                keys.clear();
                return std::unexpected(NativeAnyError(Refusal{7}));
            }));
        ASSERT_FALSE(result);
        ASSERT_TRUE(result.error().as<Refusal>());
        EXPECT_EQ(result.error().as<Refusal>()->code, 7);
        EXPECT_EQ(waitForTask(store->list(std::nullopt))->size(), 1);

        // A later key of a pair wins; both stores keep them in id order.
        ASSERT_TRUE(waitForTask(store->update(adding(known(u"u0"_qs, u"k"_qs)))));
        ASSERT_TRUE(waitForTask(store->update(adding(known(u"u1"_qs, u"k1"_qs, 4)))));
        const auto listed = *waitForTask(store->list(std::nullopt));
        // Three keys were added but two share the pair u1/k1, so the one with version 4 has
        // replaced version 1.
        ASSERT_EQ(listed.size(), 2);
        EXPECT_EQ(listed[0].userId, u"u0"_qs);
        EXPECT_EQ(listed[1].version, 4);
    }
}
