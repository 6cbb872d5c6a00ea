#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>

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

// Opening VOUCHER tags: "<VOUCHER" followed by white space or ">".
qsizetype countVouchers(QByteArrayView text);

// A parsed reply. The document points into the text it was parsed from, so both live together.
struct Document {
    QByteArray text;
    pugi::xml_document xml;
};

// Parses the text in place; nothing when it is not well-formed XML.
std::unique_ptr<Document> parse(QByteArray text);

// Every element of the given name below the node, in document order.
void forEachElement(const pugi::xml_node &node, const char *name,
                    const std::function<void(const pugi::xml_node &)> &visit);
pugi::xml_node firstElement(const pugi::xml_node &node, const char *name);
// How many elements of the name are below the node, counting no further than stopAt when it is given.
qsizetype countElements(const pugi::xml_node &node, const char *name, qsizetype stopAt = -1);

// All text below the element, joined, with references resolved.
QString innerText(const pugi::xml_node &node);
// The element written back out as compact XML (UTF-8).
QByteArray outerXml(const pugi::xml_node &node);

} // namespace tallyreply
