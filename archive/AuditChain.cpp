/*
 * Serialises an audit row to length-prefixed bytes and hashes them with SHA-256 into lowercase
 * hex.
 */
#include "archive/AuditChain.h"

#include <QCryptographicHash>

namespace {
void Field(std::string& out, const std::string& text)
{
    // The length is in bytes, not characters: "alice" gives "5:alice,", and a three-byte UTF-8
    // character counts as 3.
    out += std::to_string(text.size());
    out += ':';
    out += text;
    out += ',';
}
}  // namespace

std::string AuditRowBytes(const TAuditRow& row)
{
    std::string out = "zq735-audit-1\n";
    Field(out, std::to_string(row.Seq));
    // Hash itself is left out, since it is computed from these bytes.
    for (const std::string* f : {&row.User, &row.Time, &row.Action, &row.ObjectName, &row.ObjectSha256,
                                 &row.OldValue, &row.NewValue, &row.Reason, &row.PrevHash})
        Field(out, *f);
    return out;
}

std::string AuditRowHash(const TAuditRow& row)
{
    const std::string bytes = AuditRowBytes(row);
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}
