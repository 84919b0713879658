// Text mode: the dialog is printed and driven from standard input.
#include "platform/PUI.h"
#include "platform/PWebView.h"

#include "core/CPStringUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class TextDialog : public PDialog {
public:
  using PDialog::PDialog;
  std::vector<std::weak_ptr<PWebView>> views;
};

class TextUI : public PUI {
public:
  const char *Name() const override { return "text"; }

  int RunModal(const PDialogTemplate &tmpl, PDialogProc proc, PDialog *owner) override {
    TextDialog dialog(*this, tmpl, owner, std::move(proc));
    dialog.Send(PMessage::InitDialog);
    while (!dialog.Ended()) {
      std::vector<int> choices = Print(dialog);
      std::string line;
      if (!std::getline(std::cin, line)) {
        // End of input is a close request.
        std::printf("\n");
        std::fflush(stdout);
        dialog.Send(PMessage::Close);
        if (!dialog.Ended())
          return kDialogFailed;
        break;
      }
      // Piped input is not echoed; keep the transcript readable.
      if (!::isatty(STDIN_FILENO))
        std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      Trim(line);
      if (line.empty())
        continue;
      int id = kNoControlId;
      bool number = line.size() < 9 && std::all_of(line.begin(), line.end(), [](unsigned char c) {
                      return std::isdigit(c) != 0;
                    });
      if (number) {
        std::size_t n = std::stoul(line);
        if (n >= 1 && n <= choices.size())
          id = choices[n - 1];
      } else {
        id = dialog.FindByText(line);
      }
      if (id == kNoControlId || !dialog.Click(id))
        std::printf("No such choice: %s\n", line.c_str());
    }
    return dialog.Result();
  }

  std::shared_ptr<PWebView> CreateWebView(PDialog &dialog, int controlId) override {
    auto view = std::make_shared<PWebView>(controlId);
    static_cast<TextDialog &>(dialog).views.push_back(view);
    return view;
  }

private:
  // Prints the window and answers the ids behind the numbers it printed.
  static std::vector<int> Print(const TextDialog &dialog) {
    std::vector<int> ids;
    std::printf("\n== %s ==\n", dialog.Text().c_str());
    for (auto &weak : dialog.views)
      if (auto view = weak.lock(); view && !view->Address().empty())
        std::printf("   page: %s\n", view->Address().c_str());
    for (auto &c : dialog.Template().controls) {
      bool button = c.kind == PControlKind::PushButton || c.kind == PControlKind::DefPushButton;
      bool box = c.kind == PControlKind::CheckBox;
      if ((!button && !box) || !dialog.Visible(c.id) || !dialog.Enabled(c.id))
        continue;
      ids.push_back(c.id);
      if (box)
        std::printf("%3zu) [%c] %s\n", ids.size(), dialog.Check(c.id) == kChecked ? 'x' : ' ',
                    c.text.c_str());
      else
        std::printf("%3zu) %s\n", ids.size(), c.text.c_str());
    }
    std::printf("Choose a number or a name: ");
    std::fflush(stdout);
    return ids;
  }
};

}  // namespace

std::unique_ptr<PUI> CreateTextUI() { return std::make_unique<TextUI>(); }
