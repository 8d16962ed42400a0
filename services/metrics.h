// The hardware-metrics report.
#pragma once

void RunStartupHarvest();
