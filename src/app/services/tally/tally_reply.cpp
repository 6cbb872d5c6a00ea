#include "app/services/tally/tally_reply.h"

#include "app/services/tally/simd.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

// AVX2 is not part of every x86-64 processor: g++ and clang build a function for it alone, taken only where
// the processor has it.
#if defined(CORVANE_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#define CORVANE_AVX2_CHOSEN 1
#include <immintrin.h>
#endif

namespace tallyreply {

namespace {

#if defined(CORVANE_AVX2_CHOSEN)
// Sixty-four bytes a step while the pair is not among them; stops at the block it is in.
__attribute__((target("avx2"))) const char *skipToPairAvx2(const char *p, const char *end, char a, char b)
{
    const __m256i first = _mm256_set1_epi8(a);
    const __m256i second = _mm256_set1_epi8(b);
    const auto pairsAt = [&first, &second ](const char *at) __attribute__((target("avx2")))
    {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 1));
        return _mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second));
    };
    while (end - p >= 65) {
        const __m256i any = _mm256_or_si256(pairsAt(p), pairsAt(p + 32));
        if (!_mm256_testz_si256(any, any))
            break;
        p += 64;
    }
    return p;
}

// Read once at start-up, after the runtime's own start-up code has looked at the processor.
const bool avx2 = __builtin_cpu_supports("avx2");
#endif

// The first place at or after p where the two bytes a, b stand side by side, or end. Comparing two
// bytes at once skips the "&amp;" and the "</" a reply is full of, which a search for one byte stops at.
const char *findPair(const char *p, const char *end, char a, char b)
{
#if defined(CORVANE_SSE2)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    // Sixty-four bytes a step while the pair is rare, as it is in a reply.
    const auto pairsAt = [&first, &second](const char *at) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second));
    };
#if defined(CORVANE_AVX2_CHOSEN)
    if (avx2)
        p = skipToPairAvx2(p, end, a, b);
#endif
    while (end - p >= 65) {
        const __m128i any = _mm_or_si128(_mm_or_si128(pairsAt(p), pairsAt(p + 16)),
                                         _mm_or_si128(pairsAt(p + 32), pairsAt(p + 48)));
        if (_mm_movemask_epi8(any) != 0)
            break; // the sixteen-byte steps below find where
        p += 64;
    }
    while (end - p >= 17) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        const int mask =
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second)));
        if (mask != 0)
            return p + lowestBit(static_cast<unsigned>(mask));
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
#if defined(CORVANE_SSE2)
    while (i + 16 <= size &&
           _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))) == 0)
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

qsizetype forbiddenReference(const char *p, const char *end);

// The length in units of a forbidden reference at p in UTF-16LE, 0 when there is none there. A reference
// is ASCII to its ';': its units as bytes (held in the string itself unless a run of leading zeros makes
// it long) are read by the UTF-8 rules. Kept out of the decoding loop, which meets it once a reference.
[[gnu::noinline]] qsizetype forbiddenReferenceUtf16(const unsigned char *p, const unsigned char *end)
{
    std::string reference;
    for (const unsigned char *q = p; q < end && q[1] == 0 && q[0] < 0x80; q += 2) {
        reference.push_back(static_cast<char>(q[0]));
        if (q[0] == ';' || (reference.size() > 2 && !std::isxdigit(q[0]) && q[0] != 'x'))
            break;
    }
    return forbiddenReference(reference.data(), reference.data() + reference.size());
}

// UTF-16LE (after its mark) to UTF-8, written over the reply itself: a unit below 0x80 takes half its
// room, so on Tally's mostly-ASCII replies the writing never catches up with the reading, and no second
// buffer of 1.5 times the text has to be faulted in. Should it catch up (long runs of three-byte
// characters), the rest goes to a buffer of its own. With `sanitize`, the character references XML
// forbids are left out as they are met (what sanitizeInPlace would take out of the UTF-8 afterwards, in
// the same pass instead of a second one over the whole text).
QByteArray fromUtf16le(QByteArray bytes, bool sanitize)
{
    const qsizetype units = (bytes.size() - 2) / 2;
    char *const begin = bytes.data();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(begin) + 2;
    const unsigned char *const end = p + units * 2;
    char *w = begin;
    // Once the writing would pass the reading, the rest is written here instead.
    QByteArray spill;

    while (p < end) {
#if defined(CORVANE_SSE2)
        // Sixteen code units below 0x80 become sixteen bytes in one step; a window with others gives
        // its ASCII front in the same step. Written over the reply, w + 16 never passes p + 32, the
        // bytes just read; a spill buffer has room for three bytes a unit.
        // Sanitising, an '&' ends the run too: the scalar step below looks at what follows it.
        const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i amp = _mm_set1_epi16(sanitize ? '&' : -1);
        while (end - p >= 32) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
            const int ascii =
                _mm_movemask_epi8(
                    _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(low, nonAscii), _mm_setzero_si128()),
                                    _mm_cmpeq_epi16(_mm_and_si128(high, nonAscii), _mm_setzero_si128()))) &
                ~_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, amp), _mm_cmpeq_epi16(high, amp)));
            const __m128i packed = _mm_packus_epi16(low, high);
            if (ascii == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(w), packed);
                w += 16;
                p += 32;
                continue;
            }
            // Only the ASCII front is written: sixteen bytes could reach units not yet read.
            const int front = lowestBit(static_cast<unsigned>(~ascii));
            alignas(16) char bytesOut[16];
            _mm_store_si128(reinterpret_cast<__m128i *>(bytesOut), packed);
            std::memcpy(w, bytesOut, static_cast<std::size_t>(front));
            w += front;
            p += 2 * front;
            break;
        }
#endif
        if (p >= end)
            break;
        char32_t u = p[0] | (p[1] << 8);
        if (sanitize && u == '&' && end - p >= 4 && p[2] == '#' && p[3] == 0) {
            const qsizetype drop = forbiddenReferenceUtf16(p, end);
            if (drop > 0) {
                p += 2 * drop;
                continue;
            }
        }
        const unsigned char *next = p + 2;
        if (u >= 0xD800 && u <= 0xDBFF && next < end) {
            const char32_t low = next[0] | (next[1] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                next += 2;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD; // a surrogate without its partner
        const qsizetype length = u < 0x80 ? 1 : (u < 0x800 ? 2 : (u < 0x10000 ? 3 : 4));
        if (spill.isNull() && w + length > reinterpret_cast<const char *>(next)) {
            // The writing would overtake the reading: the rest goes to a buffer of its own.
            const qsizetype written = w - begin;
            spill.resize(written + (end - p) / 2 * 3 + 4);
            std::memcpy(spill.data(), begin, static_cast<std::size_t>(written));
            w = spill.data() + written;
        }
        w = putUtf8(u, w);
        p = next;
    }
    if (!spill.isNull()) {
        spill.truncate(w - spill.constData());
        return spill;
    }
    bytes.truncate(w - begin);
    return bytes;
}

// Whether XML 1.0 allows the character: of those below a space, only tab, line feed and carriage return.
bool allowedInXml(std::uint32_t value)
{
    return value >= 32 || value == 9 || value == 10 || value == 13;
}

// Length of a forbidden reference at p ("&#...;"), or 0 when there is none there. Values too large for
// 32 bits are no control character, and stay.
qsizetype forbiddenReference(const char *p, const char *end)
{
    // The forms Tally writes, one or two decimal digits ("&#4;", "&#13;"), without the general reading.
    if (end - p >= 5 && p[0] == '&' && p[1] == '#') {
        const auto first = static_cast<unsigned>(static_cast<unsigned char>(p[2]) - '0');
        const auto second = static_cast<unsigned>(static_cast<unsigned char>(p[3]) - '0');
        if (first < 10 && p[3] == ';')
            return allowedInXml(first) ? 0 : 4;
        if (first < 10 && second < 10 && p[4] == ';')
            return allowedInXml(first * 10 + second) ? 0 : 5;
    }
    const std::optional<CharReference> reference = readCharReference(p, end);
    if (!reference || !reference->value || allowedInXml(*reference->value))
        return 0;
    return reference->length;
}

} // namespace

std::optional<CharReference> readCharReference(const char *p, const char *end)
{
    if (end - p < 4 || p[0] != '&' || p[1] != '#')
        return std::nullopt;
    const char *q = p + 2;
    const bool hex = *q == 'x';
    if (hex)
        ++q;
    const char *digits = q;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; q < end; ++q) {
        const char c = *q;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFULL) {
            overflow = true;
            value = 0xFFFFFFFFULL + 1; // stays above, whatever digits follow
        }
    }
    if (q == digits || q >= end || *q != ';')
        return std::nullopt;
    CharReference reference{q + 1 - p, std::nullopt};
    if (!overflow)
        reference.value = static_cast<std::uint32_t>(value);
    return reference;
}

char *putUtf8(char32_t u, char *w)
{
    if (u < 0x80) {
        *w++ = static_cast<char>(u);
    } else if (u < 0x800) {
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
    return w;
}

namespace {

// Moves a kept piece down to where the text now ends. A short piece well behind what is read goes as one
// block of 64: the bytes past it that the block overwrites have been read already. Cheaper than a call
// for the few bytes between two references.
void moveDown(char *write, const char *from, qsizetype length, const char *end)
{
#if defined(CORVANE_SSE2)
    if (length <= 64 && from - write >= 64 && end - from >= 64) {
        for (int i = 0; i < 64; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(write + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
        return;
    }
#endif
    std::memmove(write, from, static_cast<std::size_t>(length));
}

} // namespace

QByteArray decode(QByteArray bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        QByteArray text = fromUtf16le(std::move(bytes), false);
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        return text;
    }
    const qsizetype bad =
        firstMalformed(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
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
        moveDown(write, read, next - read, end);
        write += next - read;
        read = next < end ? next + drop : end;
    }
    text.truncate(write - begin);
}

namespace {

// decode + sanitize for UTF-8 in one pass over the bytes, in place. Sixteen bytes at a time, four at
// once, are looked at for a byte above ASCII (a sequence to check) and for "&#" (a reference that may
// have to go); blocks without either are moved into place as they are read (only once a reference has
// been removed, before that the text stays where it is). A malformed sequence hands the rest to the
// general path.
QByteArray sanitizeUtf8(QByteArray bytes)
{
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    char *data = bytes.data();
    const char *end = data + bytes.size();
    char *write = data;
    const char *p = data + start;
    bool moving = start > 0; // whether write lags behind p
    const auto keep = [&](const char *from, qsizetype length) {
        if (moving)
            moveDown(write, from, length, end);
        write += length;
    };

    while (p < end) {
#if defined(CORVANE_SSE2)
        // The fast path: 64 bytes a step while at least one more byte follows them (for a "&#" across).
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i hash = _mm_set1_epi8('#');
        while (end - p > 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48));
            const int high = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
            const __m128i anyAmp = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, amp), _mm_cmpeq_epi8(b, amp)),
                                                _mm_or_si128(_mm_cmpeq_epi8(c, amp), _mm_cmpeq_epi8(d, amp)));
            std::uint64_t events = 0;
            if (high != 0 || _mm_movemask_epi8(anyAmp) != 0) {
                const auto mask = [](__m128i v, __m128i x) {
                    return static_cast<std::uint64_t>(
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, x))));
                };
                const std::uint64_t amps =
                    mask(a, amp) | mask(b, amp) << 16 | mask(c, amp) << 32 | mask(d, amp) << 48;
                const std::uint64_t hashes =
                    mask(a, hash) | mask(b, hash) << 16 | mask(c, hash) << 32 | mask(d, hash) << 48;
                const std::uint64_t nextHash =
                    (hashes >> 1) | (static_cast<std::uint64_t>(p[64] == '#') << 63);
                const auto bits = [](__m128i v) {
                    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
                };
                const std::uint64_t highs = bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
                events = highs | (amps & nextHash);
            }
            if (events == 0) {
                if (moving) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(write), a);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(write + 16), b);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(write + 32), c);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(write + 48), d);
                }
                write += 64;
                p += 64;
                continue;
            }
            const int at = __builtin_ctzll(events);
            keep(p, at);
            p += at;
            break;
        }
        if (p >= end)
            break;
#endif
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            // The whole run of sequences is checked here: names in Indian scripts are runs of them.
            const char *run = p;
            while (p < end && static_cast<unsigned char>(*p) >= 0x80) {
                int bad = 0;
                const int length = sequenceLength(reinterpret_cast<const unsigned char *>(p),
                                                  reinterpret_cast<const unsigned char *>(end), &bad);
                if (length == 0) {
                    keep(run, p - run);
                    QByteArray rest = repairUtf8(QByteArray(p, end - p), 0);
                    sanitizeInPlace(rest);
                    return QByteArray(data, write - data) + rest;
                }
                p += length;
            }
            keep(run, p - run);
        } else if (c == '&' && end - p >= 2 && p[1] == '#') {
            const qsizetype drop = forbiddenReference(p, end);
            if (drop > 0) {
                p += drop;
                moving = true;
            } else {
                keep(p, 2);
                p += 2;
            }
        } else {
            keep(p, 1);
            ++p;
        }
    }
    bytes.truncate(write - data);
    return bytes;
}

} // namespace

QByteArray decodeAndSanitize(QByteArray bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // A second mark is the text's first character, before anything could be left out in front of it.
        const bool marked = bytes.size() >= 4 && static_cast<unsigned char>(bytes[2]) == 0xFF &&
                            static_cast<unsigned char>(bytes[3]) == 0xFE;
        QByteArray text = fromUtf16le(std::move(bytes), true);
        if (marked)
            text.remove(0, 3);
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
        if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r' ||
            after == '\f' || after == '\v')
            ++count;
    }
    return count;
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '>' || c == '/';
}

} // namespace

bool endsWhole(QByteArrayView text)
{
    qsizetype at = 0;
    const qsizetype size = text.size();
    // The prolog: declaration, processing instructions, comments, a document type.
    for (;;) {
        while (at < size && isSpace(text[at]))
            ++at;
        if (at == size || text[at] != '<')
            return true; // nothing, or not XML: the readers say what it is
        const QByteArrayView rest = text.sliced(at);
        qsizetype close = -1;
        if (rest.startsWith("<?"))
            close = rest.indexOf("?>") + 1;
        else if (rest.startsWith("<!--"))
            close = rest.indexOf("-->") + 2;
        else if (rest.startsWith("<!"))
            close = rest.indexOf('>');
        else
            break;
        if (close <= 0)
            return false; // the prolog itself breaks off
        at += close + 1;
    }
    qsizetype nameEnd = at + 1;
    while (nameEnd < size && !isNameEnd(text[nameEnd]))
        ++nameEnd;
    const QByteArrayView root = text.sliced(at + 1, nameEnd - at - 1);
    if (root.isEmpty() || nameEnd == size)
        return false;

    qsizetype end = size;
    while (end > nameEnd && (isSpace(text[end - 1]) || text[end - 1] == '\0'))
        --end;
    if (end == nameEnd || text[end - 1] != '>')
        return false;
    // A root that is empty: <ROOT/> or <ROOT a="b"/> and nothing after it.
    if (text[end - 2] == '/' && text.sliced(nameEnd, end - nameEnd).indexOf('>') == end - nameEnd - 1)
        return true;
    // Otherwise the text ends with the root's end tag: </ROOT>, white space allowed before the '>'.
    qsizetype close = end - 1;
    while (close > nameEnd && isSpace(text[close - 1]))
        --close;
    const qsizetype nameStart = close - root.size();
    return nameStart - 2 >= nameEnd && text.sliced(nameStart, root.size()) == root &&
           text[nameStart - 1] == '/' && text[nameStart - 2] == '<';
}

} // namespace tallyreply
