#pragma once

struct DoorDeviceState {};
