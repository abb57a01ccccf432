#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/vcl/View.h"

#include <windows.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

class TControl;
class TForm;

// The window in native Win32 controls: a top-level window for the form,
// custom-painted windows for the picture panels, logos and the gauge,
// owner-drawn statics for the labels, and the system's button and edit
// controls for the rest. Every control is created when the loop starts; a
// change of the model updates its window at once, so the gauge repaints while
// the install keeps the thread busy.
class WinView : public View {
public:
    explicit WinView(HINSTANCE instance);
    ~WinView() override;
    WinView(const WinView&) = delete;
    WinView& operator=(const WinView&) = delete;

    void Changed(TControl& control) override;
    void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) override;
    void Run(TForm& form) override;

private:
    // What a window stands for: a control, or one item of a radio group, or
    // the browse button of a browse edit.
    struct Part {
        TControl* control;
        int item = -1;
        bool browse = false;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void Create(TControl& control, HWND parent);
    HWND CreateChild(const char* windowClass, const std::string& text, DWORD style, HWND parent, int left,
                     int top, int width, int height, const Part& part);
    void Update(TControl& control);
    void SizeLabel(TControl& control, HWND window);
    void Paint(HWND window, TControl& control);
    void PaintGauge(HDC dc, const RECT& area, TControl& control);
    void DrawLabel(const DRAWITEMSTRUCT& item, TControl& control);
    void DrawButton(const DRAWITEMSTRUCT& item, TControl& control);
    HBRUSH ColorControl(HDC dc, HWND child);
    void Command(HWND child, int code);
    void BrowseForFolder(TControl& edit);

    HFONT Font(const TFont& font);
    HBRUSH Brush(COLORREF color);
    HBITMAP Picture(int index);

    HINSTANCE instance_;
    TForm* form_ = nullptr;
    HWND main_ = nullptr;
    // What a control's windows show now, so that a change repaints only what
    // changed (the page switch sets every panel's visibility).
    struct Look {
        bool visible;
        std::string text;
        TColor color, fontColor;
        bool bold, underline;
        int item, progress, max;
        bool operator==(const Look&) const = default;
    };
    static Look LookOf(TControl& control);

    std::map<TControl*, std::vector<HWND>> windows_;  // the control's window first
    std::map<TControl*, Look> looks_;
    std::map<HWND, Part> parts_;
    std::map<std::tuple<std::string, int, bool, bool>, HFONT> fonts_;
    std::map<COLORREF, HBRUSH> brushes_;
    std::map<int, HBITMAP> pictures_;
};
