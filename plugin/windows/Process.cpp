#include "plugin/Process.h"

// age's plugins are programs spoken to over their standard streams; on
// Windows Zanfo does not run them yet, and says so.

namespace zanfo::plugin {

struct Process::Impl {};

Process::Process(const std::string& path, const std::string&, const Limits&)
{
    throw age::PluginFailure(path.substr(path.find_last_of("\\/") + 1), "age's plugins are not run on Windows yet");
}

Process::~Process() = default;
void Process::Send(std::string_view) {}
std::size_t Process::Read(std::uint8_t*, std::size_t) { return 0; }
std::string Process::ErrorText() { return {}; }
bool Process::End() { return false; }

std::optional<std::string> FindPlugin(const std::string& name) { return age::PluginProgram(name) + ".exe"; }

}  // namespace zanfo::plugin
