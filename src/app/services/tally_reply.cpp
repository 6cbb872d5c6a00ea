#include "tally_reply.h"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyreply {

namespace {

// The first place at or after p where the two bytes a, b stand side by side, or end. Comparing two
// bytes at once skips the "&amp;" and the "</" a reply is full of, which a search for one byte stops at.
const char *findPair(const char *p, const char *end, char a, char b)
{
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    while (end - p >= 17) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        const int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second)));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; end - p >= 2; ++p) {
        if (p[0] == a && p[1] == b)
            return p;
    }
    return end;
}

// How many bytes from p on are plain ASCII, looked at sixteen at a time.
qsizetype asciiRun(const unsigned char *p, qsizetype size)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    while (i + 16 <= size
           && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))) == 0)
        i += 16;
#endif
    while (i < size && p[i] < 0x80)
        ++i;
    return i;
}

constexpr char replacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when it is malformed; in that case
// *bad is set to the length of the maximal subpart to replace with one U+FFFD.
int sequenceLength(const unsigned char *p, const unsigned char *end, int *bad)
{
    const unsigned char c = p[0];
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        *bad = 1;
        return 0;
    }
    int i = 1;
    for (; i <= need; ++i) {
        if (p + i >= end) {
            *bad = i;
            return 0;
        }
        const unsigned char b = p[i];
        const unsigned char low = i == 1 ? lo : 0x80;
        const unsigned char high = i == 1 ? hi : 0xBF;
        if (b < low || b > high) {
            *bad = i;
            return 0;
        }
    }
    return need + 1;
}

// Where the first malformed sequence starts, or size when the text is valid UTF-8.
qsizetype firstMalformed(const unsigned char *data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        i += asciiRun(data + i, size - i);
        if (i >= size)
            break;
        int bad = 0;
        const int length = sequenceLength(data + i, data + size, &bad);
        if (length == 0)
            return i;
        i += length;
    }
    return size;
}

QByteArray repairUtf8(const QByteArray &bytes, qsizetype validPrefix)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    QByteArray out;
    out.reserve(size + size / 8);
    out.append(bytes.constData(), validPrefix);
    qsizetype i = validPrefix;
    while (i < size) {
        if (data[i] < 0x80) {
            out.append(static_cast<char>(data[i]));
            ++i;
            continue;
        }
        int bad = 0;
        const int length = sequenceLength(data + i, data + size, &bad);
        if (length == 0) {
            out.append(replacement, 3);
            i += bad;
        } else {
            out.append(bytes.constData() + i, length);
            i += length;
        }
    }
    return out;
}

QByteArray fromUtf16le(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype units = (bytes.size() - 2) / 2;
    QByteArray out;
    out.resize(units * 3); // the most one code unit can take in UTF-8
    char *w = out.data();
    const unsigned char *p = data + 2;
    const unsigned char *end = p + units * 2;
    while (p < end) {
#if defined(__SSE2__)
        // Sixteen code units below 0x80 become sixteen bytes in one step.
        const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (end - p >= 32) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
            const __m128i wide = _mm_and_si128(_mm_or_si128(low, high), nonAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(w), _mm_packus_epi16(low, high));
            w += 16;
            p += 32;
        }
        if (end - p >= 16) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonAscii), _mm_setzero_si128())) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(w), _mm_packus_epi16(units, units));
                w += 8;
                p += 16;
                continue;
            }
        }
        if (p >= end)
            break;
#endif
        char32_t u = p[0] | (p[1] << 8);
        p += 2;
        if (u < 0x80) {
            *w++ = static_cast<char>(u);
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && p < end) {
            const char32_t next = p[0] | (p[1] << 8);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00);
                p += 2;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD; // a surrogate without its partner
        if (u < 0x800) {
            *w++ = static_cast<char>(0xC0 | (u >> 6));
            *w++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            *w++ = static_cast<char>(0xE0 | (u >> 12));
            *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *w++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *w++ = static_cast<char>(0xF0 | (u >> 18));
            *w++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *w++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    out.truncate(w - out.data());
    return out;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of a forbidden reference at p ("&#...;"), or 0 when there is none there.
qsizetype forbiddenReference(const char *p, const char *end)
{
    if (end - p < 4 || p[1] != '#')
        return 0;
    const char *q = p + 2;
    const bool hex = *q == 'x';
    if (hex)
        ++q;
    const char *digits = q;
    // Values that fit in 32 bits are read; longer digit runs are only matched, and stay.
    std::uint64_t value = 0;
    bool overflow = false;
    while (q < end && (hex ? isHex(*q) : (*q >= '0' && *q <= '9'))) {
        const int digit = (*q <= '9') ? *q - '0' : ((*q | 0x20) - 'a' + 10);
        if (value > 0xFFFFFFFFULL)
            overflow = true;
        else
            value = value * (hex ? 16 : 10) + digit;
        ++q;
    }
    if (q == digits || q >= end || *q != ';')
        return 0;
    if (overflow || value >= 32 || value == 9 || value == 10 || value == 13)
        return 0;
    return q + 1 - p;
}

} // namespace

QByteArray decode(QByteArray bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        QByteArray text = fromUtf16le(bytes);
        bytes = QByteArray(); // let the reply go before the caller goes on
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        return text;
    }
    const qsizetype bad = firstMalformed(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
    if (bad < bytes.size())
        bytes = repairUtf8(bytes, bad);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}

void sanitizeInPlace(QByteArray &text)
{
    const char *end = text.constData() + text.size();
    const char *found = findPair(text.constData(), end, '&', '#');
    qsizetype drop = 0;
    while (found < end && (drop = forbiddenReference(found, end)) == 0)
        found = findPair(found + 2, end, '&', '#');
    if (found >= end)
        return; // the usual case: nothing to remove, nothing copied

    // From the first forbidden reference on, keep what lies between the references that go. (Offsets
    // are taken before data() may detach a shared array.)
    const qsizetype at = found - text.constData();
    char *begin = text.data();
    char *write = begin + at;
    end = begin + text.size();
    const char *read = write + drop;
    while (read < end) {
        const char *next = findPair(read, end, '&', '#');
        while (next < end && (drop = forbiddenReference(next, end)) == 0)
            next = findPair(next + 2, end, '&', '#');
        std::memmove(write, read, next - read);
        write += next - read;
        read = next < end ? next + drop : end;
    }
    text.truncate(write - begin);
}

namespace {

// decode + sanitize for UTF-8 in one pass over the bytes, in place: the check for malformed sequences
// and the search for forbidden references look at the same sixteen bytes at a time. Text is moved
// only once a reference has been removed. A malformed sequence hands the rest to the general path.
QByteArray sanitizeUtf8(QByteArray bytes)
{
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    char *data = bytes.data();
    const char *end = data + bytes.size();
    char *write = data;
    const char *kept = data + start; // the start of the bytes not yet moved into place
    const char *p = kept;
    const auto keepUpTo = [&](const char *to) {
        if (write != kept)
            std::memmove(write, kept, to - kept);
        write += to - kept;
    };

    while (p < end) {
#if defined(__SSE2__)
        bool event = false;
        while (end - p >= 17) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
            const int mask = _mm_movemask_epi8(here)
                             | _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8('&')),
                                                               _mm_cmpeq_epi8(next, _mm_set1_epi8('#'))));
            if (mask != 0) {
                p += __builtin_ctz(static_cast<unsigned>(mask));
                event = true;
                break;
            }
            p += 16;
        }
        if (!event && p >= end)
            break;
#endif
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            int bad = 0;
            const int length = sequenceLength(reinterpret_cast<const unsigned char *>(p),
                                              reinterpret_cast<const unsigned char *>(end), &bad);
            if (length == 0) {
                keepUpTo(p);
                QByteArray rest = repairUtf8(QByteArray(p, end - p), 0);
                sanitizeInPlace(rest);
                return QByteArray(data, write - data) + rest;
            }
            p += length;
        } else if (c == '&' && end - p >= 2 && p[1] == '#') {
            const qsizetype drop = forbiddenReference(p, end);
            if (drop > 0) {
                keepUpTo(p);
                p += drop;
                kept = p;
            } else {
                p += 2;
            }
        } else {
            ++p;
        }
    }
    keepUpTo(end);
    bytes.truncate(write - data);
    return bytes;
}

} // namespace

QByteArray decodeAndSanitize(QByteArray bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        QByteArray text = decode(std::move(bytes));
        sanitizeInPlace(text);
        return text;
    }
    return sanitizeUtf8(std::move(bytes));
}

qsizetype countVouchers(QByteArrayView text)
{
    static constexpr char tag[] = "<VOUCHER";
    constexpr qsizetype tagLength = sizeof(tag) - 1;
    const char *p = text.data();
    const char *end = p + text.size();
    qsizetype count = 0;
    for (p = findPair(p, end, '<', 'V'); end - p > tagLength; p = findPair(p + 2, end, '<', 'V')) {
        if (std::memcmp(p, tag, tagLength) != 0)
            continue;
        const char after = p[tagLength];
        if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '\f'
            || after == '\v')
            ++count;
    }
    return count;
}

} // namespace tallyreply
