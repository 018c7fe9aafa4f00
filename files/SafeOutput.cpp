/*
 * Each SafeOutput method hands its call unchanged to the files::PlatformOutput that the
 * constructor makes, so all of the output's state lives on the platform's side.
 */
#include "SafeOutput.h"

#include "PlatformOutput.h"

namespace zanfo {

// The platform object is made at construction rather than on Open, so every forwarding call below
// finds one, even after a failed Open.
SafeOutput::SafeOutput() : impl_(std::make_unique<files::PlatformOutput>()) {}
SafeOutput::~SafeOutput() = default;

int SafeOutput::Open(const std::string& path, Access access) { return impl_->Open(path, access); }
const char* SafeOutput::Refusal() const { return impl_->Refusal(); }
bool SafeOutput::Exists() const { return impl_->Exists(); }
FileStamp SafeOutput::Existing() const { return impl_->Existing(); }
std::string SafeOutput::FullPath() const { return impl_->FullPath(); }
ByteSink& SafeOutput::Sink() { return impl_->Sink(); }
SafeOutput::Outcome SafeOutput::Commit(const ReplaceRule& rule) { return impl_->Commit(rule); }
void SafeOutput::Discard() { impl_->Discard(); }

}  // namespace zanfo
