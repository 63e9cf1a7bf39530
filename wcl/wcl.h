// The whole class library in one include.
#pragma once

#include "wcl/app.h"
#include "wcl/controls.h"
#include "wcl/dialog.h"
#include "wcl/gdi.h"
#include "wcl/wnd.h"
