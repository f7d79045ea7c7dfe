// HueClear: copies an OpenFlight model and switches off the color of every
// vertex record on the way.
#pragma once

int ColorStripperMain(int argc, char** argv);
