#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The byte-level work on Tally's replies, kept free of Qt objects so it can run on a worker thread over
// replies of hundreds of megabytes: each step is one pass over UTF-8 bytes.
namespace tallyreply {

// UTF-16LE with its mark (FF FE) is converted to UTF-8; anything else is read as UTF-8, each maximal
// malformed sequence replaced by one U+FFFD. One leading U+FEFF is dropped.
QByteArray decode(QByteArray bytes);

// Removes the character references XML 1.0 forbids (&#N; or &#xN; below 32, other than tab, line feed
// and carriage return). Everything else is left exactly as it was.
void sanitizeInPlace(QByteArray &text);

// decode, then sanitize.
QByteArray decodeAndSanitize(QByteArray bytes);

// Writes one code point as UTF-8 at w; gives the new end (at most four bytes on).
char *putUtf8(char32_t u, char *w);

// A character reference ("&#65;", "&#x41;") as written: its length from the '&' through the ';', and its
// value, or none when the value does not fit in 32 bits. Any number of digits (leading zeros) is allowed.
struct CharReference {
    qsizetype length = 0;
    std::optional<std::uint32_t> value;
};
// The character reference at p ('&'), or none when the text there is not one.
std::optional<CharReference> readCharReference(const char *p, const char *end);

// Opening VOUCHER tags: "<VOUCHER" followed by white space or ">".
qsizetype countVouchers(QByteArrayView text);

// Whether an XML text is whole: its root element is closed at the end (white space aside). A reply cut off
// when the connection closed early (without a length to tell) fails this. Text that does not open as
// XML, and empty text, pass: the readers judge those. Looks only at the two ends.
bool endsWhole(QByteArrayView text);

} // namespace tallyreply
