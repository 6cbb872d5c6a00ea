/*
 * Encodes form fields as a urlencoded body piece by piece, so that a large value need not be held
 * in encoded form. FormBody computes the exact encoded length up front, and FormBodyDevice
 * produces the same bytes on demand as it is read. Both rest on one table of bytes that pass
 * unchanged, so the announced size and the bytes delivered agree.
 */
#include "app/services/backoffice/form_body.h"

#include <array>
#include <cstring>

namespace {

// Indexed by unsigned byte value and built at compile time. Space is left out because it is
// neither kept nor percent-encoded: it becomes '+'.
constexpr std::array<bool, 256> keptBytes = [] {
    std::array<bool, 256> kept{};
    for (int c = 'a'; c <= 'z'; ++c)
        kept[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        kept[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c)
        kept[static_cast<std::size_t>(c)] = true;
    for (const char c : {'*', '-', '.', '_'})
        kept[static_cast<unsigned char>(c)] = true;
    return kept;
}();

// The device's pieces hold pointers to these two, so they must outlive every device.
const QByteArray equalsSign = QByteArrayLiteral("=");
const QByteArray ampersand = QByteArrayLiteral("&");

// Must count exactly what encodeByte writes: "a b&" becomes "a+b%26", 1 + 1 + 1 + 3 = 6.
qint64 encodedSize(const QByteArray &bytes)
{
    qint64 size = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        size += keptBytes[b] || b == ' ' ? 1 : 3;
    }
    return size;
}

// Writes one byte's encoding to out (room for three).
int encodeByte(unsigned char b, char *out)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    if (keptBytes[b]) {
        out[0] = static_cast<char>(b);
        return 1;
    }
    if (b == ' ') {
        out[0] = '+';
        return 1;
    }
    out[0] = '%';
    // The high half of the byte comes first: 0xE9 gives 14 and 9, written as "%E9".
    out[1] = hex[b >> 4];
    out[2] = hex[b & 0xF];
    return 3;
}

} // namespace

FormBody::FormBody(Fields fields)
    : m_fields(std::move(fields))
{
}

bool FormBody::keeps(unsigned char byte)
{
    return keptBytes[byte];
}

qint64 FormBody::size() const
{
    // Two fields need two '=' and one '&', 2 * 2 - 1 = 3, so a=1&b=2 comes to 3 + 4 = 7.
    qint64 size = m_fields.isEmpty() ? 0 : m_fields.size() * 2 - 1; // each '=' and the '&' between fields
    for (const auto &[name, value] : m_fields)
        size += encodedSize(name) + encodedSize(value);
    return size;
}

QByteArray FormBody::encoded() const
{
    const qint64 total = size();
    FormBodyDevice device(*this, total);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device.readAll();
}

FormBodyDevice::FormBodyDevice(FormBody body, qint64 size, QObject *parent)
    : QIODevice(parent)
    , m_body(std::move(body))
    , m_size(size)
{
    // The pieces point into m_body, not into the moved-from parameter, so m_body must stay
    // unchanged while the device lives. The flag beside each pointer says whether its bytes still
    // need encoding; separators go out as they are.
    const FormBody::Fields &fields = m_body.fields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            m_pieces.append({&ampersand, false});
        m_pieces.append({&fields[i].first, true});
        m_pieces.append({&equalsSign, false});
        m_pieces.append({&fields[i].second, true});
    }
}

// Resets only the encoder's own cursor; the position QIODevice keeps is set separately in seek.
void FormBodyDevice::rewind()
{
    m_piece = 0;
    m_offset = 0;
    m_pending.clear();
}

// An encoded position can't be mapped straight to a source byte, since a byte takes one or three
// places. The encoder therefore starts over and discards output up to pos, which costs time in
// proportion to pos.
bool FormBodyDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > m_size || !QIODevice::seek(pos))
        return false;
    rewind();
    // Walk to the position through a scratch buffer (only a restarted upload seeks).
    QByteArray scratch(64 * 1024, Qt::Uninitialized);
    for (qint64 left = pos; left > 0;) {
        const qint64 step = write(scratch.data(), qMin<qint64>(left, scratch.size()));
        if (step <= 0)
            return false;
        left -= step;
    }
    return true;
}

qint64 FormBodyDevice::readData(char *data, qint64 maxSize)
{
    const qint64 written = write(data, maxSize);
    // Reports the end as -1 only once the pieces and the pending tail are both used up; a read
    // with no room gets 0.
    return written == 0 && maxSize > 0 && m_piece >= m_pieces.size() && m_pending.isEmpty() ? -1 : written;
}

qint64 FormBodyDevice::write(char *out, qint64 room)
{
    qint64 written = 0;
    // The tail of an encoding cut by the last read goes first.
    if (!m_pending.isEmpty()) {
        const qint64 n = qMin<qint64>(room, m_pending.size());
        std::memcpy(out, m_pending.constData(), static_cast<std::size_t>(n));
        m_pending.remove(0, static_cast<qsizetype>(n));
        written += n;
    }
    while (written < room && m_piece < m_pieces.size()) {
        // An empty name or value copies nothing and is stepped over at the bottom of the loop.
        const QByteArray &bytes = *m_pieces[m_piece].first;
        if (!m_pieces[m_piece].second) {
            const qint64 n = qMin<qint64>(room - written, bytes.size() - m_offset);
            std::memcpy(out + written, bytes.constData() + m_offset, static_cast<std::size_t>(n));
            written += n;
            m_offset += static_cast<qsizetype>(n);
        } else {
            const char *source = bytes.constData();
            const qsizetype end = bytes.size();
            // While at least three bytes of room are left, every encoding fits whole.
            while (m_offset < end && room - written >= 3) {
                written += encodeByte(static_cast<unsigned char>(source[m_offset]), out + written);
                ++m_offset;
            }
            // With less than three bytes of room an encoding may be split: for '&' and room for
            // two, "%2" goes out and "6" waits in m_pending. A tail is left only when the room is
            // full, so the loop then ends and no later byte can overtake it.
            if (m_offset < end && written < room) {
                char encoding[3];
                const int n = encodeByte(static_cast<unsigned char>(source[m_offset++]), encoding);
                const int fits = static_cast<int>(qMin<qint64>(n, room - written));
                std::memcpy(out + written, encoding, static_cast<std::size_t>(fits));
                written += fits;
                m_pending = QByteArray(encoding + fits, n - fits);
            }
        }
        // The piece may be finished while its last encoding is still partly pending, which is why
        // readData checks m_pending too.
        if (m_offset >= bytes.size()) {
            ++m_piece;
            m_offset = 0;
        }
    }
    return written;
}
