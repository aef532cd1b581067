// Umbrella header: everything a host chart control needs from the library.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Graphics.h>
#include <ZARazi/Platform/Rebindable.h>
#include <ZARazi/Platform/Serialization.h>
#include <ZARazi/Platform/Types.h>

#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/GLBoundCube.h>
#include <ZARazi/GLCamera.h>
#include <ZARazi/GLColor.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLException.h>
#include <ZARazi/GLJitterOffsetManager.h>
#include <ZARazi/GLLightModel.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/GLMatrix.h>
#include <ZARazi/GLPlane.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/GLUtils.h>
#include <ZARazi/GLVector.h>
#include <ZARazi/GLVertexArray.h>
