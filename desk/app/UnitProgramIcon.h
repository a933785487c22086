#pragma once
// The program's own icon, drawn at the sizes a title bar, a task bar and an MDI child's
// frame ask for: a white horseshoe on a turf-green square. Set as the application's
// window icon at start, so every window, the bridge's and the MDI children's included,
// shows it instead of the toolkit's logo.
#include <QIcon>

QIcon ProgramIcon();
