#pragma once
// The audit trail's rows and the hash that chains them. A row's hash covers
// every field of it and the hash of the row before, so that changing a
// field, removing a row or moving one shows where the chain breaks. The same
// serialisation is used when a row is written and when it is checked: a
// second one, however similar, would let the two drift apart unnoticed.

#include <cstdint>
#include <string>

struct TAuditRow {
    int64_t Seq = 0;           // 1, 2, 3, ... without gaps
    std::string User;          // who (a user of the archive, or the system account)
    std::string Time;          // UTC, ISO 8601: "2026-12-13T23:40:05Z"
    std::string Action;        // "spectrum.archive", "user.create", "login.failed", ...
    std::string ObjectName;    // what it was done to
    std::string ObjectSha256;  // that object's SHA-256 (hexadecimal) where it has one
    std::string OldValue;
    std::string NewValue;
    std::string Reason;
    std::string PrevHash;  // the row before's Hash; kAuditGenesis for the first row
    std::string Hash;      // AuditRowHash of this row
};

// The previous hash of the first row.
inline const std::string kAuditGenesis(64, '0');

// The canonical bytes of a row, every field but Hash:
//   "zq735-audit-1\n" followed, for Seq (decimal ASCII, no sign, no leading
//   zeros), User, Time, Action, ObjectName, ObjectSha256, OldValue,
//   NewValue, Reason and PrevHash in that order, by
//   <byte length in decimal ASCII> ":" <the field's UTF-8 bytes> ","
// Lengths make it unambiguous: no choice of field texts gives two rows the
// same bytes, which a separator character alone would not ensure.
std::string AuditRowBytes(const TAuditRow& row);
// The lowercase hexadecimal SHA-256 of AuditRowBytes.
std::string AuditRowHash(const TAuditRow& row);
