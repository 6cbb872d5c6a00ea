#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

#include <string>
#include <vector>

namespace tallyreply {

// Replies nested deeper than this are refused: no real Tally reply comes near it (an export nests about
// ten levels), and a hostile one would otherwise cost time and memory for every level.
inline constexpr int maxNesting = 512;

// A forward-only reader over one whole XML document in UTF-8, as Tally's replies are read: one pass, no
// tree, nothing copied. It checks what makes a reply readable (one root element, tags that open and close
// in order, complete markup) and stops with `invalid` at the first fault, or at nesting deeper than the
// limit. Namespace prefixes are part of the name (Tally writes `UDF:` without declaring it). Comments,
// processing instructions and a document type are passed over.
class XmlReader {
public:
    enum Token { startElement, endElement, text, done, invalid };

    explicit XmlReader(QByteArrayView document, int nestingLimit = maxNesting);

    Token next();

    // The element just started or ended.
    QByteArrayView name() const { return m_name; }
    // Elements open, counting the one just started or just ended (the root is at 1); for text, the
    // elements it lies in.
    int depth() const { return m_depth; }
    // Where the markup of the element just started or ended begins and ends in the document ('<' and one
    // past '>'). A self-closing element starts and ends with the same markup.
    qsizetype markupBegin() const { return m_markupBegin; }
    qsizetype markupEnd() const { return m_markupEnd; }
    // The text as written (references unresolved), and whether it was a CDATA section.
    QByteArrayView rawText() const { return m_text; }
    bool isCData() const { return m_cdata; }
    // The text as XML means it: references resolved (an unknown one kept as written), line ends made
    // line feeds.
    void appendText(std::string &out) const;

    bool tooDeep() const { return m_tooDeep; }

private:
    Token fail();
    bool skipOver(const char *terminator, qsizetype length);

    const char *m_begin;
    const char *m_end;
    const char *m_at;
    int m_limit;
    std::vector<QByteArrayView> m_open;
    bool m_rootSeen = false;
    bool m_endPending = false;
    bool m_failed = false;
    bool m_tooDeep = false;

    QByteArrayView m_name;
    int m_depth = 0;
    qsizetype m_markupBegin = 0;
    qsizetype m_markupEnd = 0;
    QByteArrayView m_text;
    bool m_cdata = false;
};

// Appends text as XML means it (see XmlReader::appendText).
void appendResolved(QByteArrayView raw, bool cdata, std::string &out);

// The whole text of one element, gathered as the reader passes it: started at the element's start, it
// takes every piece of text below the element and ends with the element.
class TextCapture {
public:
    bool active() const { return m_depth > 0; }
    void start(const XmlReader &reader)
    {
        m_depth = reader.depth();
        m_text.clear();
        m_anyText = false;
        m_asWritten = false;
    }
    // Takes the token; true when it ended the element (the text is then complete).
    bool feed(const XmlReader &reader, XmlReader::Token token)
    {
        return active() && take(reader, token); // most tokens pass a capture by
    }
    // The text, valid while the document is. Text of one piece with nothing to resolve (most values, and
    // the largest) is the document's own bytes, not a copy.
    QByteArrayView text() const { return m_asWritten ? m_written : QByteArrayView(m_text); }
    QString trimmed() const { return QString::fromUtf8(text()).trimmed(); }

private:
    bool take(const XmlReader &reader, XmlReader::Token token);

    int m_depth = 0;
    bool m_anyText = false;
    bool m_asWritten = false;
    QByteArrayView m_written;
    std::string m_text;
};

// Watches a reply go by and tells whether it is one of Tally's error replies rather than data: a root
// other than ENVELOPE (such as "<RESPONSE>Unknown Request, cannot be processed</RESPONSE>"), a HEADER
// whose STATUS is 0, or a DATA that holds LINEERROR and nothing else.
class RefusalWatch {
public:
    void see(const XmlReader &reader, XmlReader::Token token)
    {
        if (reader.depth() > 4 && !m_status.active() && !m_lineError.active())
            return; // the data itself: most of a reply
        seeNear(reader, token);
    }
    // Once the reply is read: nothing for data, or Tally's own words for the refusal (maybe empty).
    std::optional<QString> refusal() const;

private:
    void seeNear(const XmlReader &reader, XmlReader::Token token);

    QByteArrayView m_path[4]; // the names of the elements open at the first four levels (in the document)
    bool m_dataHasOther = false;
    bool m_lineErrorSeen = false;
    TextCapture m_status;
    TextCapture m_lineError;
    std::string m_rootText;
    std::string m_statusText;
    std::string m_lineErrorText;
};

} // namespace tallyreply
