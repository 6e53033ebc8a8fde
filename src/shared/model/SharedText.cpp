/*
 * Compares texts exactly and turns an old and a new text into splices counted in UTF-16 code
 * units. diff() first cuts off the common ends with splice(), then runs an edit search over the
 * Unicode scalars of what is left. The steps found are grouped into equal and changed pieces, near
 * changes are joined, and the changed pieces become splices. When the search gives up, the single
 * splice from the first stage is the answer.
 */
#include "shared/model/SharedText.h"

#include <QStringList>

#include <algorithm>
#include <vector>

bool sameUnits(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

namespace NativeTextDiff {

NativeSplice splice(QStringView from, QStringView to)
{
    const qsizetype m = std::min(from.size(), to.size());
    qsizetype p = 0;
    while (p < m && from[p] == to[p])
        ++p;
    // The texts agree on a high surrogate but differ after it, so the whole pair belongs to the
    // change.
    if (p >= 1 && from[p - 1].isHighSurrogate())
        --p;
    qsizetype s = 0;
    // The limit m - p keeps the suffix off the prefix: from "aaa" to "aa" the prefix takes 2, the
    // suffix 0, and one unit is removed at 2.
    while (s < m - p && from[from.size() - 1 - s] == to[to.size() - 1 - s])
        ++s;
    // The suffix would begin with a low surrogate whose high half lies in the change, so that unit
    // goes back to the change.
    if (s >= 1 && from[from.size() - s].isLowSurrogate())
        --s;
    return {p, from.size() - p - s, to.mid(p, to.size() - p - s).toString()};
}

namespace {

enum class Kind {
    Equal,
    Delete,
    Insert
};

struct Step {
    Kind kind;
    uint scalar;
};

struct Piece {
    bool equal = false;
    QString text; // the shared text of an equal piece
    // Scalars in `text`, not code units: an emoji outside the BMP counts once towards closeGap.
    qsizetype points = 0;
    QString remove;
    QString insert;
};

// A replaced character costs two edits, a deletion and an insertion, so 200 replacements with
// nothing in common still fit and 201 do not.
constexpr int budget = 400;
constexpr qsizetype closeGap = 4;

// Myers' O(ND) search; nothing when more than the budget of edits is needed.
std::optional<std::vector<Step>> myers(const QList<uint>& a, const QList<uint>& b)
{
    const qsizetype n = a.size(), m = b.size();
    const qsizetype dMax = std::min<qsizetype>(n + m, budget);
    // One spare slot on either side lets k - 1 and k + 1 be read without a bounds check.
    const qsizetype offset = dMax + 1;
    std::vector<std::vector<qsizetype>> trace; // frontier of every pass, indexed by k + offset
    std::vector<qsizetype> previous;
    qsizetype reached = -1;
    for (qsizetype d = 0; d <= dMax && reached < 0; ++d) {
        // The entry for diagonal k = x - y is the furthest x reached with d edits. Each pass keeps
        // its own array for the walk back, at most 803 entries long.
        std::vector<qsizetype> v(2 * offset + 1, 0);
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x;
            if (d == 0)
                x = 0;
            else if (k == -d)
                x = previous[k + 1 + offset];
            else if (k == d)
                x = previous[k - 1 + offset] + 1;
            else if (previous[k - 1 + offset] < previous[k + 1 + offset])
                x = previous[k + 1 + offset];
            else
                x = previous[k - 1 + offset] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[k + offset] = x;
            if (x >= n && y >= m) {
                reached = d;
                break;
            }
        }
        trace.push_back(v);
        previous = std::move(v);
    }
    if (reached < 0)
        return std::nullopt;
    std::vector<Step> steps;
    qsizetype x = n, y = m;
    for (qsizetype d = reached; d >= 1; --d) {
        const std::vector<qsizetype>& v = trace[d - 1];
        const qsizetype k = x - y;
        // Must repeat the forward choice exactly, ties going to deletion, or the walk leaves the
        // path that was found. For "ab" to "b", d = 1 and k = 1 give a deletion: the walk takes
        // the equal b, then the deleted a.
        const bool insert = k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset]);
        const qsizetype prevK = insert ? k + 1 : k - 1;
        const qsizetype prevX = v[prevK + offset];
        const qsizetype prevY = prevX - prevK;
        const qsizetype startX = insert ? prevX : prevX + 1;
        while (x > startX) {
            steps.push_back({Kind::Equal, a[x - 1]});
            --x;
            --y;
        }
        if (insert) {
            steps.push_back({Kind::Insert, b[y - 1]});
            --y;
        } else {
            steps.push_back({Kind::Delete, a[x - 1]});
            --x;
        }
        Q_ASSERT(x == prevX && y == prevY);
    }
    // What remains is the run of equal scalars that pass 0 followed before the first edit.
    while (x > 0 && y > 0) {
        steps.push_back({Kind::Equal, a[x - 1]});
        --x;
        --y;
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

void append(QString& text, uint scalar)
{
    const char32_t unit = scalar;
    text.append(QString::fromUcs4(&unit, 1));
}

} // namespace

QList<NativeSplice> diff(QStringView from, QStringView to)
{
    if (sameUnits(from, to))
        return {};
    const NativeSplice base = splice(from, to);
    const QList<uint> a = from.mid(base.index, base.remove).toUcs4();
    const QList<uint> b = QStringView(base.insert).toUcs4();
    const auto steps = myers(a, b);
    if (!steps)
        return {base};

    QList<Piece> pieces;
    for (const Step& step : *steps) {
        if (step.kind == Kind::Equal) {
            if (pieces.isEmpty() || !pieces.last().equal)
                pieces.append(Piece{true, {}, 0, {}, {}});
            append(pieces.last().text, step.scalar);
            ++pieces.last().points;
        } else {
            if (pieces.isEmpty() || pieces.last().equal)
                pieces.append(Piece{});
            append(step.kind == Kind::Delete ? pieces.last().remove : pieces.last().insert, step.scalar);
        }
    }

    QList<Piece> closed;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (!piece.equal && !closed.isEmpty() && !closed.last().equal) {
            closed.last().remove += piece.remove;
            closed.last().insert += piece.insert;
        } else if (piece.equal && piece.points < closeGap && !closed.isEmpty() && !closed.last().equal
                   && i + 1 < pieces.size() && !pieces[i + 1].equal) {
            // The short equal text goes into both sides, so the splice removes and reinserts it:
            // "1ab2" to "3ab4" becomes one splice removing 4 units, while "1abcd2" to "3abcd4"
            // stays two, at 0 and 5.
            closed.last().remove += piece.text + pieces[i + 1].remove;
            closed.last().insert += piece.text + pieces[i + 1].insert;
            ++i;
        } else {
            closed.append(piece);
        }
    }

    QList<NativeSplice> splices;
    // Position in `from`, in code units. Inserted text does not move it, which is why splices must
    // be applied from the last to the first.
    qint64 q = base.index;
    for (const Piece& piece : closed) {
        if (piece.equal) {
            q += piece.text.size();
        } else {
            splices.append({q, piece.remove.size(), piece.insert});
            q += piece.remove.size();
        }
    }
    return splices;
}

} // namespace NativeTextDiff
