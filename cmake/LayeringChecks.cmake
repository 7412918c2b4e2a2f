# Tests that the layers hold: each includes, from a target, a header of a layer
# it may not use, and passes when the header is not found (cmake/Layers.cmake).
foreach(_check
    "tesseld_runtime app/AppRunSettings.h"
    "tesseld_runtime design/DesignManager.h"
    "tesseld_runtime resource/KVResource.h"
    "tesseld_runtime engine/Engine.h"
    "tesseld_runtime platform/posix/CurlHttpApi.h"
    "tesseld_resource design/DesignManifest.h"
    "tesseld_design app/Program.h"
    "tesseld_design engine/Engine.h"
    "tesseld_design platform/posix/PosixSystemApi.h"
    "tesseld_engine runtime/ExecEnvironment.h"
    "tesseld_engine platform/posix/PosixSystemApi.h"
    "tesseld_posix engine/Engine.h"
    "tesseld_posix runtime/Logging.h"
    "tesseld engine/EngineState.h"
    "tesseldb engine/store/StoreDatabase.h"
    "tesseldb engine/sign/NoteSignature.h"
    "tesseldb engine/collection/DesignIndex.h"
    "tesseldb engine/dxl/DxlWriter.h"
    "tesseldb app/Program.h")
  separate_arguments(_check)
  tesseld_layering_check(${_check})
endforeach()
