// The hardware-metrics report.
#pragma once

void RunStartupHarvest();

// Sends the hardware-metrics report when one is due.
void SendMetricsIfDue();
