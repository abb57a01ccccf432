#pragma once

#include "platform/vcl/Controls.h"
#include "platform/view/win32/WinControl.h"

// The kinds of controls in native windows. Panels, logos and the gauge paint
// themselves; labels and the Next and Exit buttons are owner-drawn; the radio
// group, the memo and the browse edit are the system's controls.

// The windows of a control of one kind, with its model as that kind.
template <typename Control>
class WinControlOf : public WinControl {
public:
    WinControlOf(Control& control, WindowMaker& maker, GdiCache& gdi) : WinControl(control, maker, gdi), model_(control)
    {
    }

protected:
    Control& model_;
};

// A label's text, drawn here so that it is drawn exactly as it was measured.
class WinLabel : public WinControlOf<TLabel> {
public:
    using WinControlOf::WinControlOf;
    void DrawItem(const DRAWITEMSTRUCT& item) override;
    HBRUSH Color(HDC dc, HWND window) override;

protected:
    void MakeWindows(HWND parent) override;
    void Sync() override;

private:
    void SizeToText(HWND window);
};

// A page panel: a picture or a colour, with an optional lowered bevel.
class WinPanel : public WinControlOf<TLMDBackPanel> {
public:
    using WinControlOf::WinControlOf;
    void Paint(HDC dc, const RECT& client) override;
};

// A clickable picture in a lowered bevel.
class WinImage : public WinControlOf<TLMDLImage> {
public:
    using WinControlOf::WinControlOf;
    void Paint(HDC dc, const RECT& client) override;
};

// The progress gauge: a framed bar with the percentage written across it.
class WinGauge : public WinControlOf<TCGauge> {
public:
    using WinControlOf::WinControlOf;
    void Paint(HDC dc, const RECT& client) override;

protected:
    Look LookNow() const override;
    void Repaint(const RECT& before) override;
};

// A push button whose face is a picture, another while it is held down.
class WinFaceButton : public WinControlOf<TLMDMMButton> {
public:
    using WinControlOf::WinControlOf;
    void DrawItem(const DRAWITEMSTRUCT& item) override;
    void Command(HWND window, int code) override;

protected:
    void MakeWindows(HWND parent) override;
};

// A group box with one radio button an item.
class WinRadioGroup : public WinControlOf<TRadioGroup> {
public:
    using WinControlOf::WinControlOf;
    void Command(HWND window, int code) override;

protected:
    void MakeWindows(HWND parent) override;
    Look LookNow() const override;
    void Sync() override;
};

// A multi-line edit.
class WinMemo : public WinControlOf<TMemo> {
public:
    using WinControlOf::WinControlOf;

protected:
    void MakeWindows(HWND parent) override;
    const std::string& ShownText() const override { return model_.Text(); }

};

// An edit with a button beside it that opens the folder browser.
class WinBrowseEdit : public WinControlOf<TLMDBrowseEdit> {
public:
    using WinControlOf::WinControlOf;
    HBRUSH Color(HDC dc, HWND window) override;
    void Command(HWND window, int code) override;

protected:
    void MakeWindows(HWND parent) override;
    const std::string& ShownText() const override { return model_.Text(); }

};
