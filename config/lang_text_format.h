#pragma once
// Fills the placeholders of a language text ("%s正在安装，已完成%d%s") with
// values. The texts are printf-style formats, but they are data: a text
// whose placeholders do not match the values must not read memory it was
// not given, so the values are filled in here by type and in order, never
// by the C library's formatter.
#include <string>
#include <variant>
#include <vector>

using LangTextValue = std::variant<int, std::wstring>;

// "%s" takes a text, "%d" and "%0Nd" (N from 1 to 9) a number, "%%" is a
// percent sign. A placeholder without a value of its type at its place, and
// any other "%" sequence, stays as it is written.
std::wstring FormatLangText(const std::wstring& format, const std::vector<LangTextValue>& values);
