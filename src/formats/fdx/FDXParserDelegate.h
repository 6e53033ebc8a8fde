#pragma once

#include "formats/fdx/FDXStyledText.h"
#include "formats/fdx/FDXTitlePage.h"
#include "model/ScreenplayElement.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

#include <optional>

// Collects a script from the events of an XML stream over an FDX file: element starts with their
// attributes, character data and element ends, in document order. Element names arrive lower-cased.
//
// Note ranges in the file count the paragraph texts as they stand in it; the elements keep those texts
// with white space collapsed, ellipses spelled out, capitals where the file draws them and emphasis
// markers for styled runs. The delegate remembers each paragraph's text as
// read, so that `scriptPosition()` can carry a position in the file's counting into the elements' text.
//
// The elements are made once the whole file has streamed past (`finishDocument()`), since the element
// settings that say which paragraph types the file draws in capitals follow the content.
class FDXParserDelegate {
public:
    struct ImportedScriptNote {
        QString id;
        qint64 rangeStart = 0;
        qint64 rangeEnd = 0;
        QString title;
        QString body;
        QString color;
        QString type;
        QString createdAt;
        QString updatedAt;
        QString writerName;
    };

    // `now` gives the current time and the time zone of the file's dates.
    explicit FDXParserDelegate(const QDateTime& now);

    void startElement(const QString& name, const QXmlStreamAttributes& attributes);
    void characters(QStringView text);
    void endElement(const QString& name);

    // Makes the elements and the title page of everything read.
    void finishDocument();

    bool sawFinalDraft() const { return m_sawFinalDraft; }
    const QList<ScreenplayElement>& elements() const { return m_elements; }
    const QList<ImportedScriptNote>& scriptNotes() const { return m_scriptNotes; }
    const QMap<QString, QString>& titlePage() const { return m_titlePage; }

    // A position counted over the file's paragraph texts (each followed by one separator) as the same
    // place in the elements' texts, in UTF-16 code units.
    qint64 scriptPosition(qint64 filePosition) const;

    // The file's date text ("20240305T143000", local time) as ISO 8601 in UTC; other text unchanged.
    static QString isoDate(const QString& value, const QDateTime& now);

private:
    struct DraftParagraph {
        std::optional<DualDialogueSideWord> dualDialogue;
        QString note;
        bool revised = false;
        std::optional<QString> sceneNumber;
        bool startsNewPage = false;
        // The text as the file holds it, in runs of one style, and its length.
        QList<FDXStyledText::Run> runs;
        qsizetype textLength = 0;
        QString type;
        QString alignment;
        // It held a dual-dialogue block: the paragraph itself is no element unless it has text.
        bool container = false;
    };

    // A scene's summary or arc beat, inside its heading's paragraph.
    struct DraftSceneNote {
        QString title;
        QStringList lines;
        QString currentLine;
    };

    // A paragraph that holds a dual-dialogue block, put aside while the block's paragraphs are read.
    struct OpenContainer {
        // Absent when the paragraph is one the reader ignores (it has no type).
        std::optional<DraftParagraph> paragraph;
        int paragraphDepth = 0;
        int textDepth = 0;
        int noteDepth = 0;
        int dualDialogueDepth = 0;
    };

    struct DraftScriptNote {
        QString id;
        qint64 rangeStart = 0;
        qint64 rangeEnd = 0;
        QString title;
        QStringList bodyParagraphs;
        QString currentBody;
        QString color;
        QString type;
        QString createdAt;
        QString updatedAt;
        QString writerName;
    };

    // One script paragraph as the file holds it, and the element it became (-1 - the next element's index
    // when dropped).
    struct FileParagraph {
        qint64 fileStart = 0;
        DraftParagraph paragraph;
        qsizetype element = -1;
        bool textFromNote = false;
        bool allCaps = false;
    };

    void startParagraph(const QXmlStreamAttributes& attributes);
    void startScriptNote(const QXmlStreamAttributes& attributes);
    void append(const QString& text);
    void finish(DraftParagraph paragraph);
    void finishTitlePageParagraph(const DraftParagraph& paragraph);
    void startSceneNote(const QString& name, const QXmlStreamAttributes& attributes);
    void finishSceneNote();
    void openContainer();
    void closeContainer();
    qint64 currentDocumentLocation() const;

    QDateTime m_now;
    QList<ScreenplayElement> m_elements;
    QList<ImportedScriptNote> m_scriptNotes;
    bool m_sawFinalDraft = false;
    QMap<QString, QString> m_titlePage;
    FDXTitlePage m_titlePageLines;
    int m_contentDepth = 0;
    int m_titlePageDepth = 0;
    int m_paragraphDepth = 0;
    int m_textDepth = 0;
    int m_noteDepth = 0;
    int m_dualDialogueDepth = 0;
    int m_dualCharacterCount = 0;
    DualDialogueSide m_dualSide;
    std::optional<DraftParagraph> m_paragraph;
    int m_scriptNotesDepth = 0;
    int m_scriptNoteDepth = 0;
    int m_scriptNoteParagraphDepth = 0;
    int m_scriptNoteTextDepth = 0;
    std::optional<DraftScriptNote> m_scriptNote;
    FDXStyledText::Run m_textStyle;
    int m_headerFooterDepth = 0;
    int m_sceneNoteDepth = 0;
    std::optional<DraftSceneNote> m_sceneNote;
    // Scene notes whose heading paragraph is still open: they cover it once it ends.
    QList<qsizetype> m_sceneNoteHeadings;
    QList<OpenContainer> m_containers;
    bool m_pendingPageBreak = false;
    // Paragraph types (trimmed, lower-cased) whose element settings draw them in capitals.
    QSet<QString> m_capitalTypes;
    std::optional<QString> m_elementSettingsType;

    QList<FileParagraph> m_fileParagraphs;
    qint64 m_fileLength = 0;
};
