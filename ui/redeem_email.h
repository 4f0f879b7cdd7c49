#pragma once
// The check of the address a user gives for the retention gift.
#include <string>

enum class EmailCheck { kOk = 0, kEmpty = 1, kInvalid = 2, kTooLong = 3 };

// `utf8` is the address as it will be sent: at most 50 bytes, letters,
// digits, "_" and "-" on both sides of one "@", and at least one
// dot-separated part after it.
EmailCheck CheckRedeemEmail(const std::string& utf8);
