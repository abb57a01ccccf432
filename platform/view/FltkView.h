#pragma once

#include "platform/vcl/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ControlWidget;
class Fl_Double_Window;
class Fl_RGB_Image;

// The window on screen, drawn with FLTK: every control of the form at the
// place its description gives. Changes of the model are drawn when the loop
// next runs, the gauge's at once.
class FltkView : public View {
public:
    // Folder paths as the program sees them (Windows paths) and as the
    // host's folder chooser does; the first answers nothing for a path that
    // has no host folder.
    struct Folders {
        std::function<std::optional<std::string>(const std::string&)> toHost;
        std::function<std::string(const std::string&)> toWindows;
    };
    // Pictures by name (PNG bytes), for the form's picture list and the icon.
    using PictureSource = std::function<std::string(const std::string&)>;

    FltkView(Folders folders, PictureSource pictures);
    ~FltkView() override;

    // Connects to the display; false when there is none to show a window on.
    static bool OpenDisplay();

    void Changed(TControl& control) override;
    void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) override;
    bool Ask(const std::string& title, const std::string& text) override;
    void Run(TForm& form) override;
    void RunWhile(const std::function<bool()>& busy) override;
    void Post(std::function<void()> task) override;

private:
    class WidgetMaker;
    void Build(TForm& form);
    void Add(TControl& control, int parentX, int parentY);
    const Fl_RGB_Image* FormPicture(const TForm& form, int index);
    std::optional<std::string> BrowseForFolder(const std::string& start);

    Folders folders_;
    PictureSource pictureSource_;
    std::vector<std::unique_ptr<Fl_RGB_Image>> pictures_;
    std::unique_ptr<Fl_RGB_Image> icon_;
    TForm* form_ = nullptr;
    std::unique_ptr<Fl_Double_Window> window_;
    std::map<const TControl*, ControlWidget*> widgets_;
};
