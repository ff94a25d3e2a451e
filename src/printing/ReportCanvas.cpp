#include "printing/ReportCanvas.h"
