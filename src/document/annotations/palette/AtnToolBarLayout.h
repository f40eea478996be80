#pragma once
// The tool bar's layout constants: the larger values apply from operating-system major version 6 on.
struct CAtnToolBarLayout
{
    int m_nThickness; // T: height docked top or bottom, width docked left or right
    int m_nFloatingHeight; // F
    int m_nSideListHeight; // S
    int m_nListMargin; // M

    static CAtnToolBarLayout ForThisSystem();
};

// Dock positions.
enum
{
    kAtnDockTop = 1,
    kAtnDockBottom = 2,
    kAtnDockLeft = 3,
    kAtnDockRight = 4,
    kAtnFloating = 5
};

constexpr int kAtnCellWidth = 25;
constexpr int kAtnCellHeight = 21;
constexpr int kAtnCaptionHeight = 19;
constexpr int kAtnComboListHeight = 260; // a plain combo box with its list dropped
constexpr int kAtnDropZone = 60;
constexpr int kAtnCursorInset = 5;
