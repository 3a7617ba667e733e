#pragma once

// Private part of the template reader: the element tree of a template file.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace zedirezov::report {

/// How the attribute values of a template file are encoded.
enum class ValueEncoding {
    PerValue, ///< each value UTF-8 when valid, GBK otherwise
    Gbk,      ///< every value GBK: files of the old engine written in the ANSI code page
};

/// One element of a template file. Attribute values stay raw bytes until asked
/// for: the files declare UTF-8 but many hold raw GBK bytes in some values.
struct XmlNode
{
    QByteArray name;
    QList<QPair<QByteArray, QByteArray>> attributes;
    std::vector<std::unique_ptr<XmlNode>> children;
    ValueEncoding encoding = ValueEncoding::PerValue;
    /// Colours written as FireMonkey's 0xAARRGGBB, not as the Windows TColor.
    bool alphaColours = false;

    /// The raw bytes of an attribute (entities unresolved); null when absent.
    QByteArray raw(QByteArrayView attribute) const;
    bool has(QByteArrayView attribute) const;
};

/// Parses the element tree of an XML text without validating its encoding.
/// Returns nullptr and sets *error when the text is no well-formed element tree.
std::unique_ptr<XmlNode> scanXml(const QByteArray &bytes, QString *error);

/// Decides how the values of a whole file are encoded and marks every element:
/// a file of the old engine (no Version, or below 4) that holds any value that is
/// not valid UTF-8 was saved in the ANSI code page throughout, even where a short
/// run of its bytes happens to be valid UTF-8.
void settleEncoding(XmlNode &root);

/// Marks every element of a FireMonkey template (ReportOptions.IsFMXReport="True"),
/// whose colour values are alpha colours.
void settleColourForm(XmlNode &root);

/// Decodes an attribute value (by default UTF-8 when valid, GBK otherwise), then
/// resolves character references and the standard entities.
QString decodeAttribute(QByteArrayView raw, ValueEncoding encoding = ValueEncoding::PerValue);

/// Splits " Name=\"x\" Value=\"y\"" fragments (from binary lists) into attributes.
QList<QPair<QByteArray, QByteArray>> scanAttributes(QByteArrayView fragment);

} // namespace zedirezov::report
