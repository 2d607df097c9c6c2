// The toolkit layer: the GUI facilities the window and the grid classes are written against,
// implemented on Qt 6 Widgets. Include this one header.
//
// How the names map to C++ (namespace acctsort::toolkit):
// - A property P is a getter P() and a setter SetP(v); an indexed one is P(i) / SetP(i, v)
//   (Cells(c, r) / SetCells(c, r, s), ColWidths(c) / SetColWidths(c, w)). Published grid
//   properties are also Q_PROPERTYs, so a .ui form can store them (see forms.h).
// - An event OnX is a public std::function member; an unassigned one is not called. Its first
//   argument is the sender (TObject = QObject).
// - A set is a TSet<Enum> of plain enumerators: TGridOptions {goVertLine, goHorzLine},
//   TGridDrawState {gdFixed, gdSelected, gdFocused}, TShiftState {ssLeft, ssShift},
//   TMsgDlgButtons {mbYes, mbNo}; s.Contains(x), s + x, s - x.
// - Colours are TColor = uint32_t, $00BBGGRR (clWhite, clMoneyGreen, ...); system colours
//   (clWindow, clHighlight, clGradientActiveCaption, ...) are resolved to the palette when
//   painted (ToQColor).
// - Rectangles (TRect) are inclusive; cells are (column, row) from 0, fixed ones included;
//   TGridRect is an inclusive block of cells.
// - 8-bit strings are std::string holding UTF-8.
// - Overridable steps are virtual member functions; a descendant calls the base version for
//   the toolkit's part (TStringGrid::DrawCell(...)).
// - Exceptions derive from toolkit::Exception (a std::runtime_error with Message()).
#pragma once

#include "application.h"
#include "canvas.h"
#include "dialogs.h"
#include "forms.h"
#include "header_drag.h"
#include "string_grid.h"
#include "types.h"
