#pragma once
#include <QString>

struct Game;
class WindowModel;

// The map's controls on the main window: command buttons Command1..Command6, arrow pictures
// button1..button4, the map view mapw with Line1, the status panel (Label1, Label2, Label4 on
// Shape5, frame Shape1..Shape4), and the one-second timer Timer1 (disabled). mapw shows
// g.map.screen, and g.map.backing when repainted.
void AddMapControls(WindowModel& rpgw, Game& g);
// A click on one of those controls; false when the control is none of them.
bool HandleMapClick(Game& g, const QString& control);
// The start of play once the save is loaded: the first map, the map controls shown, caption,
// drawing, status, timer, arrows and music.
void EnterFirstMap(Game& g);
