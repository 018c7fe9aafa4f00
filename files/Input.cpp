/*
 * InputFile owns a files::PlatformInput and forwards every call to it, so each platform's opening,
 * change checks and trash handling live behind it. The free TryOpen functions forward to that
 * type's static TryOpen.
 */
#include "Input.h"

#include "PlatformInput.h"

namespace zanfo {

InputFile::InputFile() : impl_(std::make_unique<files::PlatformInput>()) {}
InputFile::~InputFile() = default;

int InputFile::Open(const std::string& path, InputKind kind) { return impl_->Open(path, kind); }
int InputFile::Open(const Found& found) { return impl_->Open(found); }
void InputFile::OpenStandardInput() { impl_->OpenStandardInput(); }
bool InputFile::IsOpen() const { return impl_->IsOpen(); }
ByteSource& InputFile::Source() { return impl_->Source(); }
// Only a regular file has a meaningful size at open; a pipe, terminal or device reports 0.
std::uint64_t InputFile::Size() const { return impl_->StateAtOpen().regular ? impl_->StateAtOpen().size : 0; }
const InputState& InputFile::StateAtOpen() const { return impl_->StateAtOpen(); }
bool InputFile::Changed() const { return impl_->Changed(); }
int InputFile::MoveToTrash(const std::string& path) { return impl_->MoveToTrash(path); }
void InputFile::Close() { impl_->Close(); }

int TryOpen(const std::string& path, InputKind kind) { return files::PlatformInput::TryOpen(path, kind); }
int TryOpen(const Found& found) { return files::PlatformInput::TryOpen(found); }

}  // namespace zanfo
