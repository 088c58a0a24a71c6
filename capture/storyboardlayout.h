#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a storyboard's pictures go on its sheet: `count` pictures of one size in rows, left
// to right and top to bottom, each with its time in a label strip under it, the sheet about
// as wide for its height as a screen so that it can be taken in at once.
class StoryboardLayout {
public:
    struct Point {
        int x = 0;
        int y = 0;
    };

    // `count` pictures of `panelWidth` × `panelHeight`, all at least 1.
    StoryboardLayout(int panelWidth, int panelHeight, int count);

    int count() const { return _count; }
    int columns() const { return _columns; }
    int rows() const { return _rows; }
    int panelWidth() const { return _panelWidth; }
    int panelHeight() const { return _panelHeight; }
    // The space between pictures and around the sheet.
    int gap() const { return _gap; }
    // The pixel font's magnification for the labels.
    int labelScale() const { return _labelScale; }
    // The sheet's size, in 64 bits: a sheet too large to make must be told before it is made.
    std::int64_t sheetWidth() const;
    std::int64_t sheetHeight() const;

    // Top left corners of picture `index` and of its label.
    Point panel(int index) const;
    Point label(int index) const;

private:
    int labelHeight() const;

    int _panelWidth;
    int _panelHeight;
    int _count;
    int _gap;
    int _labelScale;
    int _columns;
    int _rows;
};

// The show times of a storyboard's pictures: `start`, then every `every` seconds while before
// `end` (always `start` itself, so even a film shorter than one step has its picture).
std::vector<double> storyboardTimes(double start, double end, double every);

// A picture's label: its time as m:ss, with hundredths only where it has them ("1:02.5").
std::string storyboardLabel(double seconds);
