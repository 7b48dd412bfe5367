#pragma once

// Included first by every header that uses Qt Widgets. The window's libraries
// (zb_ui and whatever links it) define ZB_WIDGETS; any other target, which
// must not depend on Widgets, stops here at compile time instead of at the link.
#ifndef ZB_WIDGETS
#error "A Qt Widgets header in a target without Widgets: link zb_ui, or use the Qt-free half"
#endif
