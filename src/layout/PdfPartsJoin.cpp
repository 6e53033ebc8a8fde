/*
 * Reading and joining are kept apart. Reading follows the cross-reference table from the file's
 * end, puts the objects in file order and notes the byte span of each object and each reference,
 * so that adding can copy the text between references without scanning it again. Adding appends to
 * one growing buffer and records each object's offset; the size of that offset list is also the
 * next free object number. The page tree, table and trailer depend on all parts, so they are
 * written last, and writing them hands the buffer over, which makes it the final call.
 */
#include "layout/PdfPartsJoin.h"

#include "layout/LayoutLogging.h"
#include "layout/PdfSyntax.h"

#include <algorithm>

using namespace PdfSyntax;

namespace {

struct XrefEntry {
    int number = 0;
    qsizetype offset = 0;
};

// The in-use objects the cross-reference table lists, and the trailer's tokens.
bool readXref(const QByteArray& pdf, std::vector<XrefEntry>& entries, std::vector<Token>& trailer)
{
    // The last occurrence is the one that counts, since the same word could also stand in earlier
    // data.
    const qsizetype mark = pdf.lastIndexOf("startxref");
    if (mark < 0)
        return false;
    // "startxref" is 9 characters long, so the scan begins at the offset that follows it.
    Scanner tail(pdf, mark + 9);
    const Token start = tail.next();
    if (start.kind != Kind::Integer || start.value <= 0 || start.value >= pdf.size())
        return false;
    Scanner scanner(pdf, qsizetype(start.value));
    if (!isKeyword(pdf, scanner.next(), "xref"))
        return false;
    // The table comes in runs, each headed by its first object number and a count: "0 3" is
    // followed by rows for objects 0, 1 and 2. The "trailer" keyword ends the runs.
    for (;;) {
        const Token first = scanner.next();
        if (isKeyword(pdf, first, "trailer"))
            break;
        const Token count = scanner.next();
        // The scanner gives no integer above 2^48, so the sum cannot overflow. Bounding it by the
        // file's size keeps a wrong count from driving the loop below.
        if (first.kind != Kind::Integer || count.kind != Kind::Integer || first.value < 0 || count.value < 0
            || first.value + count.value > pdf.size())
            return false;
        for (qint64 i = 0; i < count.value; ++i) {
            const Token offset = scanner.next();
            const Token generation = scanner.next();
            const Token use = scanner.next();
            if (offset.kind != Kind::Integer || generation.kind != Kind::Integer)
                return false;
            if (isKeyword(pdf, use, "n")) {
                // Scanners are started at these offsets later, so each has to lie inside the file;
                // 0 is where the header stands.
                if (offset.value <= 0 || offset.value >= pdf.size())
                    return false;
                entries.push_back({int(first.value + i), qsizetype(offset.value)});
            } else if (!isKeyword(pdf, use, "f")) {
                return false;
            }
        }
    }
    Token last;
    // scanValue also stops at "endobj" and "stream", and neither may end a trailer.
    return scanValue(pdf, scanner, trailer, last) && isKeyword(pdf, last, "startxref");
}

void appendNumber(QByteArray& out, qint64 value)
{
    // Digits come out lowest first and are appended in reverse: 120 is stored as 0, 2, 1. The
    // value must not be negative; 19 digits are the most a qint64 needs, and the do loop makes 0
    // print as one digit.
    char digits[24];
    int length = 0;
    do {
        digits[length++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (length > 0)
        out.append(digits[--length]);
}

// The generation is 0 because add() and written() head every object they write with generation 0.
void appendReference(QByteArray& out, int number)
{
    appendNumber(out, number);
    out.append(" 0 R");
}

} // namespace

PdfPartsJoin::PdfPartsJoin(int parts)
    : m_parts(std::max(parts, 1))
{}

PdfPartsJoin::Part PdfPartsJoin::read(const QByteArray& pdf)
{
    Part part;
    std::vector<XrefEntry> entries;
    std::vector<Token> trailer;
    // An empty list is refused here because the search for the highest number and the header's end
    // below both need at least one entry.
    if (!pdf.startsWith("%PDF-") || !readXref(pdf, entries, trailer) || entries.empty()) {
        qCWarning(lcLayout) << "could not read a part of a PDF: no cross-reference table";
        return part;
    }
    // From here on entries, streams and the part's objects share one index k, in file order. The
    // first entry's offset is then also where the header ends.
    std::sort(entries.begin(), entries.end(),
              [](const XrefEntry& a, const XrefEntry& b) { return a.offset < b.offset; });
    const int highest = std::max_element(entries.begin(), entries.end(), [](const XrefEntry& a, const XrefEntry& b) {
                            return a.number < b.number;
                        })->number;
    // The number sizes two vectors here and one in add(), so it is bounded before they are
    // allocated: at the limit the two here take about 96 MB. The part returned has no page tree
    // yet and so is not valid.
    if (highest > 8'000'000)
        return part;

    // A fresh part is returned, not the half-filled one, so isValid() is false whatever was read
    // before the failure.
    auto failed = [&](int number) {
        qCWarning(lcLayout) << "could not read a part of a PDF: object" << number;
        return Part();
    };
    // Per object, in the file's order: where its stream's data starts and its length (or the object that
    // holds the length), to be found once every object is read.
    struct Stream {
        // Stays -1 for an object without a stream, which the second pass then skips.
        qsizetype data = -1;
        qint64 length = -1;
        int lengthObject = 0;
    };
    std::vector<Stream> streams(entries.size());
    // Indexed by object number. A stream whose length refers to an object still at -1 is refused.
    std::vector<qint64> integers(size_t(highest) + 1, -1); // objects that are a single integer
    std::vector<int> kept(size_t(highest) + 1, 0);
    std::vector<Token> tokens;
    part.m_objects.reserve(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const XrefEntry& listed = entries[k];
        // An object listed twice would be copied twice under one number, so the part is refused.
        if (kept[size_t(listed.number)])
            return failed(listed.number);
        kept[size_t(listed.number)] = 1;
        Scanner scanner(pdf, listed.offset);
        const Token number = scanner.next();
        const Token generation = scanner.next();
        // The table's word is checked against the file: at the offset there must be "N G obj" with
        // the same number.
        if (number.kind != Kind::Integer || number.value != listed.number || generation.kind != Kind::Integer
            || !isKeyword(pdf, scanner.next(), "obj"))
            return failed(listed.number);
        Part::Object object;
        object.number = listed.number;
        // The span starts right after "obj", because add() writes its own heading with the new
        // number.
        object.begin = scanner.at();
        Token last;
        if (!scanValue(pdf, scanner, tokens, last) || isKeyword(pdf, last, "startxref"))
            return failed(listed.number);
        // The object's references are the half-open range from firstReference to endReference in
        // the list all objects share.
        object.firstReference = qsizetype(part.m_references.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (isReferenceAt(pdf, tokens, i)) {
                part.m_references.push_back({tokens[i].begin, tokens[i + 2].end, int(tokens[i].value)});
                // Steps over the generation and the "R"; the loop's own increment passes the
                // number.
                i += 2;
            }
        }
        object.endReference = qsizetype(part.m_references.size());
        // Final for an object that ends in "endobj". For a stream it is only the end of the
        // "stream" keyword and is replaced in the second pass.
        object.end = last.end;
        if (isKeyword(pdf, last, "stream")) {
            Stream& stream = streams[k];
            // The data starts after the end of the keyword's line.
            stream.data = last.end;
            // Accepts CR LF, a lone LF or a lone CR, and takes no more than one of each, since
            // further such bytes belong to the data.
            if (stream.data < pdf.size() && pdf[stream.data] == '\r')
                ++stream.data;
            if (stream.data < pdf.size() && pdf[stream.data] == '\n')
                ++stream.data;
            // The length is either a reference or a direct integer; 0 means no reference, as no
            // object referred to has that number.
            stream.lengthObject = referenceEntry(pdf, tokens, "/Length");
            if (stream.lengthObject == 0 && !integerEntry(pdf, tokens, "/Length", stream.length))
                return failed(listed.number);
        } else if (tokens.size() == 1 && tokens.front().kind == Kind::Integer) {
            integers[size_t(listed.number)] = tokens.front().value;
        }
        part.m_objects.push_back(object);
    }

    // Streams end where their length says, with "endstream" and "endobj" after them.
    for (size_t k = 0; k < entries.size(); ++k) {
        // This needs a pass of its own because the object that holds a length may come after the
        // stream in the file.
        Stream& stream = streams[k];
        if (stream.data < 0)
            continue;
        Part::Object& object = part.m_objects[k];
        // For "/Length 7 0 R" with object 7 holding 1234, lengthObject is 7 and the length becomes
        // 1234. A number above the highest has no slot and counts as unknown.
        if (stream.lengthObject > 0)
            stream.length = stream.lengthObject <= highest ? integers[size_t(stream.lengthObject)] : -1;
        // Compared by subtraction, so that a huge length cannot overflow a sum.
        if (stream.length < 0 || stream.length > pdf.size() - stream.data)
            return failed(object.number);
        // Finding both keywords just past the data confirms the length; the scanner skips the line
        // end before "endstream".
        Scanner scanner(pdf, stream.data + qsizetype(stream.length));
        if (!isKeyword(pdf, scanner.next(), "endstream"))
            return failed(object.number);
        const Token end = scanner.next();
        if (!isKeyword(pdf, end, "endobj"))
            return failed(object.number);
        object.end = end.end;
    }

    // The trailer names the information and the catalog, the catalog the page tree.
    part.m_info = referenceEntry(pdf, trailer, "/Info");
    const int root = referenceEntry(pdf, trailer, "/Root");
    const auto find = [&](int number) {
        return std::find_if(part.m_objects.begin(), part.m_objects.end(),
                            [number](const Part::Object& object) { return object.number == number; });
    };
    const auto catalog = find(root);
    // The number is 0 when the trailer has no /Root reference.
    if (root == 0 || catalog == part.m_objects.end())
        return failed(root);
    part.m_catalog = root;
    Scanner catalogScanner(pdf, catalog->begin);
    Token last;
    if (!scanValue(pdf, catalogScanner, tokens, last))
        return failed(root);
    const int pages = referenceEntry(pdf, tokens, "/Pages");
    const auto tree = find(pages);
    // The page tree may not be the information object too, since add() drops the one from later
    // parts and maps the other to the joined tree.
    if (pages == 0 || tree == part.m_objects.end() || pages == part.m_info)
        return failed(pages);
    Scanner treeScanner(pdf, tree->begin);
    if (!scanValue(pdf, treeScanner, tokens, last) || !integerEntry(pdf, tokens, "/Count", part.m_count))
        return failed(pages);
    const size_t kids = entry(pdf, tokens, "/Kids");
    if (kids == 0 || tokens[kids].kind != Kind::ArrayBegin)
        return failed(pages);
    // Each kid takes three tokens, so "[4 0 R 9 0 R]" gives 4 and 9. Anything else in the array
    // fails the part.
    for (size_t i = kids + 1; i < tokens.size() && tokens[i].kind != Kind::ArrayEnd; i += 3) {
        if (!isReferenceAt(pdf, tokens, i))
            return failed(pages);
        part.m_kids.append(int(tokens[i].value));
    }
    part.m_pdf = pdf;
    part.m_headerEnd = entries.front().offset;
    part.m_highest = highest;
    // Set only here, once every check has passed, as isValid() goes by it.
    part.m_pages = pages;
    return part;
}

QList<std::pair<int, qsizetype>> PdfPartsJoin::Part::objects() const
{
    QList<std::pair<int, qsizetype>> found;
    found.reserve(qsizetype(m_objects.size()));
    for (const Object& object : m_objects)
        found.append({object.number, object.begin});
    return found;
}

bool PdfPartsJoin::add(const Part& part)
{
    if (!part.isValid())
        return false;
    // A valid part's page tree number is above 0, so 0 here means that nothing has been added.
    const bool first = m_pages == 0;
    // Each object's number in the whole: the first part's stay; the others' follow on, but for their
    // information and catalog, which go, and their page tree, which is the first part's.
    std::vector<int> numbers(size_t(part.m_highest) + 1, 0);
    if (first) {
        // An estimate that takes all parts to be about as large as the first; the buffer still
        // grows if they are larger.
        m_out.reserve(part.m_pdf.size() * m_parts + 64 * 1024);
        m_out.append(part.m_pdf.constData(), part.m_headerEnd);
        m_pages = part.m_pages;
        m_info = part.m_info;
        m_catalog = part.m_catalog;
        for (const Part::Object& object : part.m_objects)
            numbers[size_t(object.number)] = object.number;
        m_offsets.assign(size_t(part.m_highest) + 1, -1);
    } else {
        // If the first part's highest number is 40, the list has 41 slots and the next part's
        // first kept object becomes 41.
        int next = int(m_offsets.size());
        for (const Part::Object& object : part.m_objects) {
            if (object.number != part.m_info && object.number != part.m_catalog && object.number != part.m_pages)
                numbers[size_t(object.number)] = next++;
        }
        // References to the part's own tree, such as a page's /Parent, thereby lead to the joined
        // one.
        numbers[size_t(part.m_pages)] = m_pages;
        m_offsets.resize(size_t(next), -1);
    }
    const char* bytes = part.m_pdf.constData();
    for (const Part::Object& object : part.m_objects) {
        // The page tree is written last, with every part's pages.
        if (object.number == part.m_pages
            || (!first && (object.number == part.m_info || object.number == part.m_catalog)))
            continue;
        const int number = numbers[size_t(object.number)];
        // Taken before the heading is written, since the table must point at the object's number.
        m_offsets[size_t(number)] = m_out.size();
        appendNumber(m_out, number);
        m_out.append(" 0 obj");
        // Looked up by the part's own number, not the new one. The text is copied without
        // renumbering, which is why it can hold no reference.
        if (const auto replaced = part.m_replaced.constFind(object.number); replaced != part.m_replaced.cend()) {
            m_out.append(*replaced);
            m_out.append('\n');
            continue;
        }
        // Copies up to each reference, writes the new one and goes on behind it. With 5 mapped to
        // 45, "/Font 5 0 R >>" becomes "/Font 45 0 R >>".
        qsizetype at = object.begin;
        for (qsizetype i = object.firstReference; i < object.endReference; ++i) {
            const Part::Reference& reference = part.m_references[size_t(i)];
            const int to =
                reference.number > 0 && reference.number <= part.m_highest ? numbers[size_t(reference.number)] : 0;
            // 0 marks a number the part does not hold. Later parts lose their information and
            // catalog, so a reference to either would lead nowhere.
            if (to == 0 || (!first && (reference.number == part.m_info || reference.number == part.m_catalog))) {
                qCWarning(lcLayout) << "could not join a part of a PDF: object" << object.number << "refers to"
                                    << reference.number;
                return false;
            }
            m_out.append(bytes + at, reference.begin - at);
            appendReference(m_out, to);
            at = reference.end;
        }
        // The rest after the last reference, which for a stream includes all its data.
        m_out.append(bytes + at, object.end - at);
        m_out.append('\n');
    }
    for (const int kid : part.m_kids) {
        // Kids are renumbered like other references; the tree itself among them would make it its
        // own child.
        const int to = kid > 0 && kid <= part.m_highest ? numbers[size_t(kid)] : 0;
        if (to == 0 || kid == part.m_pages)
            return false;
        appendReference(m_kids, to);
        m_kids.append('\n');
    }
    m_count += part.m_count;
    return true;
}

std::optional<QByteArray> PdfPartsJoin::written()
{
    if (m_pages == 0)
        return std::nullopt;
    // The tree takes the first part's number, whose slot add() left at -1.
    m_offsets[size_t(m_pages)] = m_out.size();
    appendNumber(m_out, m_pages);
    m_out.append(" 0 obj\n<<\n/Type /Pages\n/Kids \n[\n");
    m_out.append(m_kids);
    m_out.append("]\n/Count ");
    appendNumber(m_out, m_count);
    m_out.append("\n>>\nendobj\n");

    const qsizetype xref = m_out.size();
    // One run covers all numbers from 0; entry 0 is the head of the free list.
    m_out.append("xref\n0 ");
    appendNumber(m_out, qint64(m_offsets.size()));
    m_out.append("\n0000000000 65535 f \n");
    for (size_t number = 1; number < m_offsets.size(); ++number) {
        const qsizetype offset = m_offsets[number];
        // Numbers the first part left unused are listed as free, so that the run has no gaps.
        if (offset < 0) {
            m_out.append("0000000000 65535 f \n");
            continue;
        }
        // The format wants entries of exactly 20 bytes. Digits are filled in from the right:
        // offset 1234 gives "0000001234 00000 n ".
        char entry[21] = "0000000000 00000 n \n";
        qint64 rest = offset;
        for (int i = 9; i >= 0 && rest > 0; --i, rest /= 10)
            entry[i] = char('0' + rest % 10);
        m_out.append(entry, 20);
    }
    m_out.append("trailer\n<<\n/Size ");
    // The size is the highest number plus one, which is the length of the offset list.
    appendNumber(m_out, qint64(m_offsets.size()));
    if (m_info > 0) {
        m_out.append("\n/Info ");
        appendReference(m_out, m_info);
    }
    m_out.append("\n/Root ");
    appendReference(m_out, m_catalog);
    m_out.append("\n>>\nstartxref\n");
    appendNumber(m_out, xref);
    m_out.append("\n%%EOF\n");
    return std::move(m_out);
}
