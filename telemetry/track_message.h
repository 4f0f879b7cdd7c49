#pragma once
// Track messages that other processes send to the installer's window: a JSON
// object of the four string members pid, event, time and data, written
// without blanks, turned into a one-member object keyed by the pid.
#include <string>

// Longest message accepted, in characters.
inline constexpr size_t kMaxTrackMessageLength = 256;

// {"12":"ev,t,d"} for {"pid":"12","event":"ev","time":"t","data":"d"}. Empty
// when the text is too long, a member marker is missing, or the markers are
// out of order (the text is then not such an object and is dropped).
std::wstring TrackMessageObject(const std::wstring& text);
