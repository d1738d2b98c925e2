#include "app/StartAnswers.h"

#include "app/CommandLine.h"
#include "app/Program.h"
#include "files/Folder.h"
#include "resources/DeviceDialog.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace {

// Why path cannot be read as a file, or an empty string when it can.
std::string openProblem(const std::string& path) {
    // Asked before fopen, which on some systems opens a folder for reading without complaint.
    if (isFolder(path)) {
        return "it is a folder";
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::generic_category().message(errno);
    }
    std::fclose(file);
    return {};
}

bool fileOpens(Program& program, const std::string& path) {
    const std::string problem = openProblem(path);
    if (problem.empty()) {
        return true;
    }
    showError(program, (path + ": cannot open the file (" + problem + ")").c_str());
    return false;
}

// The device dialog as its procedure sees it, without a window: one list, whose entries are
// only counted, and its selection. The dialog has no text to keep and its box stays unticked.
class UnseenDeviceDialog : public DialogView {
public:
    void setText(int, const std::string&) override {}
    std::string text(int) const override { return {}; }
    void limitText(int, int) override {}
    void addListEntry(int, const std::string&) override { ++entries; }
    void selectListEntry(int, int index) override { selection = index; }
    int selectedListEntry(int) const override { return selection; }
    bool isChecked(int) const override { return false; }
    void endDialog(int) override {}

    int entryCount() const { return entries; }

private:
    int entries = 0;
    // No entry is selected until the procedure or the answer below picks one.
    int selection = -1;
};

} // namespace

bool commandLineFilesOpen(Program& program, const CommandLine& commandLine) {
    // A file not named passes. The level file is tried first, and its failure skips the spline
    // file, so at most one box appears.
    return (!commandLine.mapPath || fileOpens(program, *commandLine.mapPath)) &&
           (!commandLine.splinePath || fileOpens(program, *commandLine.splinePath));
}

bool answerDeviceDialog(Program& program, DialogProcedure& deviceDialog, int entry) {
    UnseenDeviceDialog view;
    deviceDialog.handle(view, DIALOG_INIT, 0);
    const int count = view.entryCount();
    // Entries count from 0, so with 2 entries the number 2 is already refused.
    if (entry >= count) {
        const std::string text = "--device " + std::to_string(entry) +
                                 ": the output-device list has " + std::to_string(count) +
                                 (count == 1 ? " entry" : " entries") + ", numbered from 0";
        showError(program, text.c_str());
        return false;
    }
    view.selectListEntry(DEVICE_LIST, entry);
    // Setting the selection in the view notifies nobody, so the click's message is sent by hand:
    // the notification code in the high 16 bits, the list's id in the low 16.
    const unsigned long selectionChanged =
        static_cast<unsigned long>(LIST_SELECTION_CHANGED) << 16 | DEVICE_LIST;
    deviceDialog.handle(view, DIALOG_COMMAND, selectionChanged);
    deviceDialog.handle(view, DIALOG_COMMAND, DIALOG_OK);
    return true;
}
