#pragma once
// How kiv-fetch's Windows paths relate to the files a person sees.
#include <string>

// Appended to the message about a FOLDER that is no Windows path: on the
// simulated machine where its drives lie on the host (" C:\x is
// <sandbox>/C/x, here ..."); empty on Windows.
std::string PathMappingNote();
