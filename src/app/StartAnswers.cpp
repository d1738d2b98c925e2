#include "app/StartAnswers.h"

#include "app/CommandLine.h"
#include "app/Program.h"
#include "files/Folder.h"
#include "resources/DeviceDialog.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Why path cannot be read as a file, or an empty string when it can.
std::string openProblem(const std::string& path) {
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

// A dialog's controls as plain values, for a procedure that runs without a window.
class UnseenDialogView : public DialogView {
public:
    void setText(int controlId, const std::string& text) override { texts[controlId] = text; }
    std::string text(int controlId) const override {
        const auto found = texts.find(controlId);
        return found == texts.end() ? std::string() : found->second;
    }
    void limitText(int, int) override {}
    void addListEntry(int controlId, const std::string& text) override {
        lists[controlId].push_back(text);
    }
    void selectListEntry(int controlId, int index) override { selections[controlId] = index; }
    int selectedListEntry(int controlId) const override {
        const auto found = selections.find(controlId);
        return found == selections.end() ? -1 : found->second;
    }
    bool isChecked(int) const override { return false; }
    void endDialog(int) override {}

    int entryCount(int controlId) const {
        const auto found = lists.find(controlId);
        return found == lists.end() ? 0 : static_cast<int>(found->second.size());
    }

private:
    std::map<int, std::string> texts;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> selections;
};

} // namespace

bool commandLineFilesOpen(Program& program, const CommandLine& commandLine) {
    return (!commandLine.mapPath || fileOpens(program, *commandLine.mapPath)) &&
           (!commandLine.splinePath || fileOpens(program, *commandLine.splinePath));
}

bool answerDeviceDialog(Program& program, DialogProcedure& deviceDialog, int entry) {
    UnseenDialogView view;
    deviceDialog.handle(view, DIALOG_INIT, 0);
    const int count = view.entryCount(DEVICE_LIST);
    if (entry >= count) {
        const std::string text = "--device " + std::to_string(entry) +
                                 ": the output-device list has " + std::to_string(count) +
                                 (count == 1 ? " entry" : " entries") + ", numbered from 0";
        showError(program, text.c_str());
        return false;
    }
    view.selectListEntry(DEVICE_LIST, entry);
    const unsigned long selectionChanged =
        static_cast<unsigned long>(LIST_SELECTION_CHANGED) << 16 | DEVICE_LIST;
    deviceDialog.handle(view, DIALOG_COMMAND, selectionChanged);
    deviceDialog.handle(view, DIALOG_COMMAND, DIALOG_OK);
    return true;
}
