#include "app/services/tally/xml_reader.h"

#include "app/services/tally/simd.h"
#include "app/services/tally/tally_reply.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tallyreply {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that end a name inside a tag: white space, / > = < " and '.
constexpr std::array<bool, 256> nameEnds = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '/', '>', '=', '<', '"', '\''})
        ends[c] = true;
    return ends;
}();

bool endsName(char c)
{
    // Without the cast a UTF-8 byte such as 0xC3 would be a negative index where char is signed.
    return nameEnds[static_cast<unsigned char>(c)];
}

// Where the name at p ends (the first character that ends a name, or end). Every such character is at
// most '>': sixteen bytes at a time, only those at most '>' are looked up (in a name: digits, '.', '-', ':').
const char *nameEnd(const char *p, const char *end)
{
#if defined(CORVANE_SSE2)
    const __m128i top = _mm_set1_epi8('>');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = load16(p);
        for (auto low =
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, top), bytes)));
             low != 0; low &= low - 1) {
            if (endsName(p[lowestBit(low)]))
                return p + lowestBit(low);
        }
    }
#endif
    while (p < end && !endsName(*p))
        ++p;
    return p;
}

// Whether the name at p (with end - p bytes to read) is `name` and ends there.
bool nameIs(const char *p, const char *end, QByteArrayView name)
{
    const qsizetype size = name.size();
    if (end - p <= size)
        return false;
#if defined(CORVANE_SSE2)
    // The name is earlier in the same document: sixteen bytes of both can be read when p has them.
    if (size <= 16 && end - p >= 16) {
        const auto same =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(p), load16(name.data()))));
        const unsigned wanted = size == 16 ? 0xFFFFu : (1u << size) - 1;
        return (same & wanted) == wanted && endsName(p[size]);
    }
#endif
    return std::memcmp(p, name.data(), static_cast<std::size_t>(size)) == 0 && endsName(p[size]);
}

// Gives end rather than null when c is absent, so callers can use the result directly as the limit
// of a run.
const char *find(const char *from, const char *end, char c)
{
    const void *found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char *>(found) : end;
}

// The first of the two characters at or after p, or end. Most runs looked through here (the text between
// tags, attribute values) are short: a few steps of sixteen bytes find them sooner than a call.
const char *findEither(const char *p, const char *end, char a, char b)
{
#if defined(CORVANE_SSE2)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    for (int step = 0; step < 4 && end - p >= 16; ++step, p += 16) {
        const __m128i bytes = load16(p);
        if (const auto at = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second)))))
            return p + lowestBit(at);
    }
#endif
    const char *atA = find(p, end, a);
    return a == b ? atA : find(p, atA, b);
}

// The next '<'.
const char *findTagStart(const char *from, const char *end)
{
    return findEither(from, end, '<', '<');
}

void appendUtf8(char32_t u, std::string &out)
{
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(putUtf8(u, bytes) - bytes));
}

// The reference at p ('&'), resolved into out; its length, or 0 when it is none XML knows.
qsizetype resolveReference(const char *p, const char *end, std::string &out)
{
    // The names include '&' and ';', so the length returned covers the whole reference: 4 for the
    // first entry.
    static constexpr struct {
        const char *name;
        char value;
    } named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto &entity : named) {
        const auto length = static_cast<qsizetype>(std::strlen(entity.name));
        if (end - p >= length && std::memcmp(p, entity.name, static_cast<std::size_t>(length)) == 0) {
            out += entity.value;
            return length;
        }
    }
    const std::optional<CharReference> reference = readCharReference(p, end);
    if (!reference || !reference->value)
        return 0;
    const std::uint32_t value = *reference->value;
    // Zero, surrogates and values past the last code point are not characters. Returning 0 makes
    // appendResolved() keep the reference as written, so "&#0;" stays four characters.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    appendUtf8(value, out);
    return reference->length;
}

} // namespace

// Copies plain runs and stops at each byte that needs work. "a&amp;b\r\nc" goes in as "a", then
// '&' for five bytes, then "b", then one line feed for two bytes, then "c". In CDATA an ampersand
// is plain text, but carriage returns are still turned into line feeds.
void appendResolved(QByteArrayView raw, bool cdata, std::string &out)
{
    const char *p = raw.data();
    const char *end = p + raw.size();
    while (p < end) {
        // The plain run up to the next reference or carriage return goes in as it is.
        const char *stop = cdata ? end : find(p, end, '&');
        const char *cr = find(p, stop, '\r');
        out.append(p, static_cast<std::size_t>(cr - p));
        p = cr;
        if (p == end)
            break;
        if (*p == '\r') {
            out += '\n';
            p += (end - p >= 2 && p[1] == '\n') ? 2 : 1;
            continue;
        }
        const qsizetype length = resolveReference(p, end, out);
        if (length == 0) {
            // Only the ampersand is consumed here; the rest follows as plain text, and the loop
            // still advances.
            out += '&';
            ++p;
        } else {
            p += length;
        }
    }
}

XmlReader::XmlReader(QByteArrayView document, int nestingLimit)
    : m_begin(document.data())
    , m_end(document.data() + document.size())
    , m_at(document.data())
    , m_limit(nestingLimit)
{
}

void XmlReader::appendText(std::string &out) const
{
    appendResolved(m_text, m_cdata, out);
}

// The failure sticks: next() tests m_failed first, so a caller that keeps asking gets invalid
// again instead of tokens from the middle of broken markup.
XmlReader::Token XmlReader::fail()
{
    m_failed = true;
    return invalid;
}

// Moves past the next occurrence of the terminator; false when there is none.
bool XmlReader::skipOver(const char *terminator, qsizetype length)
{
    // A failed match resumes one byte further on, so "--->" still ends a comment from its second
    // dash. m_at moves only on a match.
    for (const char *p = find(m_at, m_end, terminator[0]); p < m_end; p = find(p + 1, m_end, terminator[0])) {
        if (m_end - p >= length && std::memcmp(p, terminator, static_cast<std::size_t>(length)) == 0) {
            m_at = p + length;
            return true;
        }
    }
    return false;
}

XmlReader::Token XmlReader::next()
{
    if (m_failed)
        return invalid;
    if (m_endPending) {
        // The end of a self-closing element: same name, depth and markup as its start.
        m_endPending = false;
        m_open.pop_back();
        return endElement;
    }
    for (;;) {
        if (m_at >= m_end) {
            if (!m_open.empty() || !m_rootSeen)
                return fail();
            return done;
        }
        if (*m_at != '<') {
            const char *stop = findTagStart(m_at, m_end);
            if (m_open.empty()) {
                // Outside the root only white space may stand.
                for (const char *p = m_at; p < stop; ++p) {
                    if (!isSpace(*p))
                        return fail();
                }
                m_at = stop;
                continue;
            }
            m_text = QByteArrayView(m_at, stop - m_at);
            m_cdata = false;
            m_depth = static_cast<int>(m_open.size());
            m_at = stop;
            return text;
        }

        const char *open = m_at;
        const qsizetype left = m_end - m_at;
        // Markup other than a tag: a comment, CDATA, a processing instruction, a document type.
        if (left < 2 || m_at[1] == '!' || m_at[1] == '?') {
            if (left >= 4 && std::memcmp(m_at, "<!--", 4) == 0) {
                m_at += 4;
                if (!skipOver("-->", 3))
                    return fail();
                continue;
            }
            if (left >= 9 && std::memcmp(m_at, "<![CDATA[", 9) == 0) {
                if (m_open.empty())
                    return fail();
                m_at += 9;
                const char *content = m_at;
                if (!skipOver("]]>", 3))
                    return fail();
                m_text = QByteArrayView(content, m_at - 3 - content);
                m_cdata = true;
                m_depth = static_cast<int>(m_open.size());
                return text;
            }
            if (left >= 2 && m_at[1] == '?') {
                m_at += 2;
                if (!skipOver("?>", 2))
                    return fail();
                continue;
            }
            if (left >= 2 && m_at[1] == '!') {
                // A document type, before the root only; its internal subset may hold '>' inside brackets.
                if (m_rootSeen)
                    return fail();
                int brackets = 0;
                const char *p = m_at + 2;
                for (; p < m_end; ++p) {
                    if (*p == '[')
                        ++brackets;
                    else if (*p == ']')
                        --brackets;
                    else if (*p == '>' && brackets <= 0)
                        break;
                }
                if (p >= m_end)
                    return fail();
                m_at = p + 1;
                continue;
            }
        }

        if (left >= 2 && m_at[1] == '/') {
            // It can only close the element open last: its name is looked for, not read.
            const char *nameBegin = m_at + 2;
            if (m_open.empty() || !nameIs(nameBegin, m_end, m_open.back()))
                return fail();
            const char *p = nameBegin + m_open.back().size();
            while (p < m_end && isSpace(*p))
                ++p;
            if (p >= m_end || *p != '>')
                return fail();
            m_name = m_open.back();
            m_depth = static_cast<int>(m_open.size());
            m_markupBegin = open - m_begin;
            m_markupEnd = p + 1 - m_begin;
            m_at = p + 1;
            m_open.pop_back();
            return endElement;
        }

        // A start tag: its name, then attributes (name = quoted value) up to '>' or '/>'.
        const char *nameBegin = m_at + 1;
        const char *p = nameEnd(nameBegin, m_end);
        if (p == nameBegin || (m_open.empty() && m_rootSeen))
            return fail();
        const QByteArrayView name(nameBegin, p - nameBegin);
        bool selfClosing = false;
        for (;;) {
            while (p < m_end && isSpace(*p))
                ++p;
            if (p >= m_end)
                return fail();
            if (*p == '>')
                break;
            if (*p == '/') {
                if (m_end - p < 2 || p[1] != '>')
                    return fail();
                selfClosing = true;
                ++p;
                break;
            }
            const char *attribute = p;
            p = nameEnd(p, m_end);
            if (p == attribute)
                return fail();
            while (p < m_end && isSpace(*p))
                ++p;
            if (p >= m_end || *p != '=')
                return fail();
            ++p;
            while (p < m_end && isSpace(*p))
                ++p;
            if (p >= m_end || (*p != '"' && *p != '\''))
                return fail();
            // The value ends at its closing quote, with no '<' before it.
            const char *closing = findEither(p + 1, m_end, *p, '<');
            if (closing >= m_end || *closing == '<')
                return fail();
            p = closing + 1;
        }
        if (static_cast<int>(m_open.size()) >= m_limit) {
            m_tooDeep = true;
            return fail();
        }
        m_open.push_back(name);
        m_rootSeen = true;
        m_name = name;
        m_depth = static_cast<int>(m_open.size());
        m_markupBegin = open - m_begin;
        m_markupEnd = p + 1 - m_begin;
        m_at = p + 1;
        m_endPending = selfClosing;
        return startElement;
    }
}

bool TextCapture::take(const XmlReader &reader, XmlReader::Token token)
{
    if (token == XmlReader::text) {
        const QByteArrayView raw = reader.rawText();
        const bool first = !std::exchange(m_anyText, true);
        // A lone piece is kept as a view if resolving would not change it. A carriage return rules
        // that out even in CDATA; an ampersand matters only outside it.
        if (first && !raw.contains('\r') && (reader.isCData() || !raw.contains('&'))) {
            m_written = raw;
            m_asWritten = true;
            return false;
        }
        if (m_asWritten) {
            // A further piece has arrived, so the view is copied first and the new text goes
            // behind it.
            m_text.assign(m_written.data(), static_cast<std::size_t>(m_written.size()));
            m_asWritten = false;
        }
        reader.appendText(m_text);
    } else if (token == XmlReader::endElement && reader.depth() == m_depth) {
        // Makes the capture inactive, while text() keeps its answer until the next start().
        m_depth = 0;
        return true;
    }
    return false;
}

namespace {

// Enough of Tally's words to tell the user what it refused; a hostile reply gives no more.
constexpr std::size_t refusalTextLimit = 2000;

void keepSome(std::string &kept, QByteArrayView more)
{
    if (kept.size() < refusalTextLimit)
        kept.append(more.data(),
                    std::min(static_cast<std::size_t>(more.size()), refusalTextLimit - kept.size()));
}

} // namespace

void RefusalWatch::seeNear(const XmlReader &reader, XmlReader::Token token)
{
    const int depth = reader.depth();
    if (token == XmlReader::startElement) {
        // Entries are overwritten by later starts and not cleared at ends. At a start on level 4
        // the first three are still its ancestors, since each was set when that ancestor opened.
        if (depth <= 4)
            m_path[depth - 1] = reader.name();
        if (depth == 3 && m_path[1] == "HEADER" && reader.name() == "STATUS" && !m_status.active())
            m_status.start(reader);
        if (depth == 4 && m_path[0] == "ENVELOPE" && m_path[1] == "BODY" && m_path[2] == "DATA") {
            if (reader.name() != "LINEERROR")
                m_dataHasOther = true;
            else if (!m_lineErrorSeen) {
                m_lineErrorSeen = true;
                m_lineError.start(reader);
            }
        }
        return;
    }
    if (token == XmlReader::text && depth == 1 && m_rootText.size() < refusalTextLimit) {
        const QByteArrayView raw = reader.rawText();
        std::string piece;
        // Cut before resolving, so a huge text costs no more than the limit allows.
        appendResolved(raw.first(std::min<qsizetype>(raw.size(), refusalTextLimit)), reader.isCData(), piece);
        keepSome(m_rootText, piece);
    }
    if (m_status.feed(reader, token))
        m_statusText.assign(m_status.text().data(), static_cast<std::size_t>(m_status.text().size()));
    if (m_lineError.feed(reader, token))
        keepSome(m_lineErrorText, m_lineError.text());
}

std::optional<QString> RefusalWatch::refusal() const
{
    // The root decides first, because STATUS and LINEERROR mean something only inside an ENVELOPE.
    // A LINEERROR beside other data is no refusal unless STATUS is 0.
    if (m_path[0] != "ENVELOPE")
        return QString::fromUtf8(m_rootText).trimmed();
    if (QString::fromUtf8(m_statusText).trimmed() == QLatin1String("0") ||
        (m_lineErrorSeen && !m_dataHasOther))
        return QString::fromUtf8(m_lineErrorText).trimmed();
    return std::nullopt;
}

} // namespace tallyreply
