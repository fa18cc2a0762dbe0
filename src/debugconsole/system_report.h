#pragma once
// The lines the "sys" and "mem" commands print, from what the host knows of itself.
#include <string>
#include <vector>

namespace Bramble::Debuger {

std::vector<std::string> SystemReportLines();
std::vector<std::string> MemoryReportLines();

// The system language's name from the process locale ("English", "Chinese", ...; "Unknown").
std::string SystemLanguageName();

// "###,###,###,##0": thousands separated by commas.
std::string GroupedThousands(long long value);

}  // namespace Bramble::Debuger
