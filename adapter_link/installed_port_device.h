// The device usePortDevice installed, as the link's own files reach it; nothing outside
// adapter_link/ includes this (the rest of the program goes through currentPortDevice).
#pragma once

class PortDevice;

// Read directly by the link so that each port access costs one indirect call and nothing more.
extern PortDevice* installedPortDevice;
