// The title page and the scene colours: the keys the program reads and writes inside the free-form
// "titlePage" and "documentSettings" objects. Every other key there is kept as it was read.
#include "model/QuirewellDocumentModel.h"

namespace {

const QString stylesKey = QStringLiteral("styles");
const QString imageLayoutKey = QStringLiteral("imageLayout");
const QString sceneColorsKey = QStringLiteral("sceneColors");

// The title page as an object to change; a title page that is not an object is dropped.
JSONObject workingTitlePage(const JSONValue& titlePage)
{
    // The updating methods change this copy and assign it back as a whole, which keeps the keys
    // they do not touch.
    if (const JSONObject* object = titlePage.as<JSONObject>())
        return *object;
    return {};
}

// Null stands both for an absent key and for a value that is not an object, so callers treat the
// two alike. The pointer leads into the given object and must not be used once that object
// changes.
const JSONObject* objectMember(const JSONObject& object, const QString& key)
{
    auto it = object.constFind(key);
    return it == object.cend() ? nullptr : it->as<JSONObject>();
}

// A scene-colour key as an element id: an optional sign, then ASCII digits only, within 64 bits.
std::optional<qint64> sceneID(const QString& key)
{
    qsizetype i = 0;
    bool negative = false;
    if (!key.isEmpty() && (key[0] == u'+' || key[0] == u'-')) {
        negative = key[0] == u'-';
        i = 1;
    }
    // An empty key and a lone sign hold no digits and are no id.
    if (i == key.size())
        return std::nullopt;
    // Accumulate as a negative number so that the most negative 64-bit value reads too.
    qint64 value = 0;
    for (; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Checks before multiplying that the next step still fits, since signed overflow is
        // undefined. At a value of -922337203685477580 the digit 8 gives that same number as the
        // bound and passes, reaching exactly the minimum; the digit 9 gives -922337203685477579
        // and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart: "-9223372036854775808" is an id, the same
        // digits without the minus are not.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace

QMap<QString, QString> QuirewellDocumentModel::titlePageFields() const
{
    QMap<QString, QString> fields;
    if (const JSONObject* object = titlePage.as<JSONObject>()) {
        for (auto it = object->cbegin(); it != object->cend(); ++it) {
            // The image's data and name are stored as texts too, so they appear here beside the
            // text fields; the styles and the image frame do not.
            if (const QString* text = it->as<QString>())
                fields.insert(it.key(), *text);
        }
    }
    return fields;
}

NativeTitlePageStyle QuirewellDocumentModel::titlePageStyle(const QString& field) const
{
    NativeTitlePageStyle style;
    // The defaults are filled in first and stored members then replace them one by one. A "title"
    // style stored as only {"bold": false} therefore stays centred and underlined but is not bold.
    style.align = field == u"contact" ? TitlePageAlign::Left
        : field == u"draftDate"       ? TitlePageAlign::Right
                                      : TitlePageAlign::Center;
    style.bold = true;
    style.color = QStringLiteral("#f1f1f1");
    style.italic = false;
    style.strike = false;
    style.underline = field == u"title";

    const JSONObject* object = titlePage.as<JSONObject>();
    const JSONObject* styles = object ? objectMember(*object, stylesKey) : nullptr;
    const JSONObject* stored = styles ? objectMember(*styles, field) : nullptr;
    if (!stored)
        return style;
    auto text = [&](const char16_t* key, QString& target) {
        auto it = stored->constFind(QString::fromUtf16(key));
        if (it != stored->cend()) {
            if (const QString* s = it->as<QString>())
                target = *s;
        }
    };
    // Only a real JSON boolean counts; a number or a text such as "true" leaves the default.
    auto flag = [&](const char16_t* key, bool& target) {
        auto it = stored->constFind(QString::fromUtf16(key));
        if (it != stored->cend()) {
            if (const bool* b = it->as<bool>())
                target = *b;
        }
    };
    // Starting from the default's own text means that a missing or non-text "align" turns back
    // into the default alignment.
    QString align = style.align.text();
    text(u"align", align);
    style.align = TitlePageAlignWord::fromText(align);
    flag(u"bold", style.bold);
    text(u"color", style.color);
    flag(u"italic", style.italic);
    flag(u"strike", style.strike);
    flag(u"underline", style.underline);
    return style;
}

NativeTitlePageImageLayout QuirewellDocumentModel::titlePageImageLayout() const
{
    NativeTitlePageImageLayout layout;
    const JSONObject* object = titlePage.as<JSONObject>();
    const JSONObject* stored = object ? objectMember(*object, imageLayoutKey) : nullptr;
    if (!stored)
        return layout;
    auto number = [&](const char16_t* key, double& target) {
        auto it = stored->constFind(QString::fromUtf16(key));
        if (it != stored->cend()) {
            if (const double* d = it->as<double>())
                target = *d;
        }
    };
    number(u"x", layout.x);
    number(u"y", layout.y);
    number(u"width", layout.width);
    number(u"height", layout.height);
    // Clamping waits until all four numbers are read, because the limits of the centre follow from
    // the size. A stored width of 1000 becomes 612, which leaves 306 as the only possible x.
    return layout.clampedToPage();
}

QMap<qint64, QString> QuirewellDocumentModel::sceneColors() const
{
    QMap<qint64, QString> colors;
    const JSONObject* settings = documentSettings ? documentSettings->as<JSONObject>() : nullptr;
    const JSONObject* stored = settings ? objectMember(*settings, sceneColorsKey) : nullptr;
    if (!stored)
        return colors;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        const std::optional<qint64> id = sceneID(it.key());
        const QString* color = it->as<QString>();
        // A key that is no id, or a colour that is not a text, is passed over but stays in the
        // settings. If "7" and "007" both hold a colour, the one visited last wins.
        if (id && color)
            colors.insert(*id, *color);
    }
    return colors;
}

void QuirewellDocumentModel::updateTitlePageField(const QString& field, const QString& value)
{
    JSONObject working = workingTitlePage(titlePage);
    working.insert(field, value);
    titlePage = std::move(working);
    // The title is held twice, so the metadata follows the title page. The value "  Dawn  " keeps
    // its spaces on the page and gives "Dawn" in the metadata; a blank value leaves the metadata
    // title as it was.
    if (field == u"title") {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            meta.title = trimmed;
    }
}

void QuirewellDocumentModel::updateTitlePageImage(const std::optional<QString>& dataURL,
                                                  const std::optional<QString>& name)
{
    JSONObject working = workingTitlePage(titlePage);
    // Data and name are stored or removed as a pair. Removal also takes the frame, so a later
    // image starts from the default one, while replacing an image keeps the frame in place.
    if (dataURL && name) {
        working.insert(QStringLiteral("imageDataUrl"), *dataURL);
        working.insert(QStringLiteral("imageName"), *name);
    } else {
        working.remove(QStringLiteral("imageDataUrl"));
        working.remove(QStringLiteral("imageName"));
        working.remove(imageLayoutKey);
    }
    titlePage = std::move(working);
}

void QuirewellDocumentModel::updateTitlePageImageLayout(const NativeTitlePageImageLayout& layout)
{
    // Clamping replaces a non-finite value by its default, so the stored frame can always be written.
    const NativeTitlePageImageLayout clamped = layout.clampedToPage();
    JSONObject working = workingTitlePage(titlePage);
    working.insert(imageLayoutKey,
                   JSONObject{{QStringLiteral("x"), clamped.x},
                              {QStringLiteral("y"), clamped.y},
                              {QStringLiteral("width"), clamped.width},
                              {QStringLiteral("height"), clamped.height}});
    titlePage = std::move(working);
}

void QuirewellDocumentModel::updateTitlePageStyle(const QString& field, const NativeTitlePageStyle& style)
{
    JSONObject working = workingTitlePage(titlePage);
    // The styles of the other fields are copied first so that they survive; the given field's own
    // style is replaced whole. A "styles" value that is not an object gives way to a new one.
    JSONObject styles;
    if (const JSONObject* stored = objectMember(working, stylesKey))
        styles = *stored;
    styles.insert(field,
                  JSONObject{{QStringLiteral("align"), style.align.text()},
                             {QStringLiteral("bold"), style.bold},
                             {QStringLiteral("color"), style.color},
                             {QStringLiteral("italic"), style.italic},
                             {QStringLiteral("strike"), style.strike},
                             {QStringLiteral("underline"), style.underline}});
    working.insert(stylesKey, std::move(styles));
    titlePage = std::move(working);
}

void QuirewellDocumentModel::updateSceneColor(qint64 id, const std::optional<QString>& color)
{
    // Missing settings, or settings that are not an object, count as empty.
    JSONObject settings;
    if (documentSettings) {
        if (const JSONObject* stored = documentSettings->as<JSONObject>())
            settings = *stored;
    }
    JSONObject colors;
    if (const JSONObject* stored = objectMember(settings, sceneColorsKey))
        colors = *stored;

    // Remove every spelling of this scene's key ("7", "+7", "007"), not only the canonical one.
    for (auto it = colors.begin(); it != colors.end();) {
        // A key that is no id yields nothing, which never equals the id, so such entries stay.
        // After an erase the returned iterator is already the next entry and must not be advanced
        // again.
        if (sceneID(it.key()) == id)
            it = colors.erase(it);
        else
            ++it;
    }
    if (color)
        colors.insert(QString::number(id), *color);

    // Emptied containers are removed rather than stored: clearing the only colour drops
    // "sceneColors", and if no other setting is left the settings become unset again.
    if (colors.isEmpty())
        settings.remove(sceneColorsKey);
    else
        settings.insert(sceneColorsKey, std::move(colors));
    if (settings.isEmpty())
        documentSettings.reset();
    else
        documentSettings = JSONValue(std::move(settings));
}
