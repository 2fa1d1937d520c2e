#pragma once
// What the application shell says to the user, and how it asks.
//
// Notices (a caption, a text, an icon) go to a kestrova::DiagnosticSink; the
// window program shows them as message boxes: Information as the information
// icon, Warning as the exclamation icon, Error as the stop icon. Questions
// that need an answer go through an Ask callback. The texts are the
// program's own and must reach the user unchanged.

#include <functional>
#include <string>
#include <string_view>

#include "common/diagnostics.hpp"
#include "common/version.hpp"

namespace kestrova::shell {

using common::kAppTitle;
using common::kVersion;
using common::kVersionText;

enum class Buttons { YesNo, OkCancel, YesNoCancel };
enum class Answer { Yes, No, Ok, Cancel };

struct Question {
    std::string caption;
    std::string text;
    Buttons buttons = Buttons::YesNo;
};

// Shows a question and returns the button chosen.
using Ask = std::function<Answer(const Question&)>;

// Texts of the shell's messages.
namespace text {
inline constexpr std::string_view kFailedToOpen = "Failed to open file.";
inline constexpr std::string_view kCouldNotLocate = "Could not locate the file.\nOperation canceled.";
inline constexpr std::string_view kKeepReceived =
    "This file was received over the Internet.\nDo you want to keep it on your harddisk?";
inline constexpr std::string_view kUnknownKind =
    "Kestrova does not know what kind of file this is, so it was not opened.\n"
    "It opens ENSDF data (*.ens, *.enx, *.en2, *.enp, the data centre's files ensdf.001 to "
    "ensdf.300, and any file that begins with an ENSDF identification record), charts of the "
    "nuclides (*.chr) and text files (*.txt).";
inline constexpr std::string_view kBugFileError = "Unable to open \"%s\" for write";
inline constexpr std::string_view kBugFileErrorCaption = "Kestrova -- File error";
inline constexpr std::string_view kCatalogCantOpen = "The catalog.log can't be opened, operation canceled!";
inline constexpr std::string_view kCatalogDirCantOpen =
    "Can not open catalog.log Operation canceled!  Please select UseInternetDB";
inline constexpr std::string_view kNoDatabase =
    "No database is available. Operation canceled!  Please select UseInternetDB";
inline constexpr std::string_view kCatalogPromptCaption = "Kestrova - Show location of the ENSDF Database";
inline constexpr std::string_view kNsrPromptCaption = "Kestrova - Show the location of the NSR Database";
inline constexpr std::string_view kFpeText = "OK to close application";
inline constexpr std::string_view kFpeCaption = "Kestrova ErrorHandler";
inline constexpr std::string_view kTerminateText = "An error was detected.\nClosing the Application.";
inline constexpr std::string_view kTerminateCaption = "Kestrova (terminate)";
}  // namespace text

}  // namespace kestrova::shell
