// A dialog as a procedure sees it, without any toolkit: the list box's entries and selection,
// the check box, and whether (and how) the dialog was ended.
#pragma once

#include "platform/Dialog.h"

#include <map>
#include <string>
#include <vector>

class FakeDialogView : public DialogView {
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
    bool isChecked(int controlId) const override {
        const auto found = checks.find(controlId);
        return found != checks.end() && found->second;
    }
    void endDialog(int result) override {
        ended = true;
        endResult = result;
    }

    std::map<int, std::string> texts;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> selections;
    std::map<int, bool> checks;
    bool ended = false;
    int endResult = -1;
};
