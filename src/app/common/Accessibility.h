#pragma once

class QToolBar;
class QWidget;

namespace kestrune::Accessibility {

// Teaches Qt's accessibility how Kestrune's windows read to a screen reader, where its
// defaults fall short: a plain top-level widget is a frame, not a filler; a widget marked
// as a group is a panel; a toolbar marked as tabs is a page tab list whose buttons are page
// tabs, selected while checked. Installed once; later calls do nothing.
void install();

// Marks `widget` as a group of controls, named by its accessible name. Before it is shown.
void markAsGroup(QWidget* widget);

// Marks `bar` as a bar of tabs: its checkable buttons are page tabs. Before any button is added.
void markAsTabBar(QToolBar* bar);

}  // namespace kestrune::Accessibility
