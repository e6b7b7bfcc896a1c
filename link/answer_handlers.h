// The answer handler table: one row per handler of CTrackerReceive, in interface order.
//
// A row is X(handler, selector kind, selector, argument forms...). The selector is a DataType
// for the packet kinds and a CommandCode for successful command answers; a code may select
// more than one row (GetATInfo reaches OnGetATInfoAnswer, then OnGetModelInfoAnswer), and the
// rows then run in table order. The argument forms are the field descriptors of
// packet_reader.h, in argument order, which is not always offset order (the list answers pass
// their +16 count last; GetLongSystemParam, GetMeasurementStatusInfo and GetDoubleSystemParam
// skip +16).
//
// Both the virtual declarations (tracker_receive.h) and the unpacking and dispatch
// (tracker_receive.cpp) are generated from this list, so an argument list lives only here.
// Whole<M> gives the bytes a handler of the whole packet needs, as the size of its record in
// link/packets.h: the answer header for command answers, the error, status change, single
// measurement and reflector position records, the packet header for the kinds nothing
// interprets.
#pragma once

// clang-format off
#define MORVANE_ANSWER_HANDLERS(X) \
    X(OnCommandAnswer, DataType, Command, Whole<sizeof(TrackerApi::AnswerHeader)>) \
    X(OnErrorAnswer, DataType, Error, Whole<sizeof(TrackerApi::ErrorPacket)>) \
    X(OnSystemStatusChange, DataType, SystemStatusChange, \
        Whole<sizeof(TrackerApi::SystemStatusChangePacket)>) \
    X(OnUnknownAnswer, CommandCode, Unknown) \
    X(OnSingleMeasurementAnswer, DataType, SingleMeasurement, \
        Whole<sizeof(TrackerApi::SingleMeasurementPacket)>) \
    X(OnStationaryProbeMeasurementAnswer, DataType, StationaryProbeMeasurement, \
        Whole<sizeof(TrackerApi::PacketHeader)>) \
    X(OnMultiMeasurementAnswer, DataType, MultiMeasurement, \
        Whole<sizeof(TrackerApi::PacketHeader)>) \
    X(OnContinuousProbeMeasurementAnswer, DataType, ContinuousProbeMeasurement, \
        Whole<sizeof(TrackerApi::PacketHeader)>) \
    X(OnNivelMeasurementAnswer, DataType, NivelMeasurement, \
        Whole<sizeof(TrackerApi::PacketHeader)>) \
    X(OnReflectorPosAnswer, DataType, ReflectorPos, \
        Whole<sizeof(TrackerApi::ReflectorPosPacket)>) \
    X(OnSingleMeasurement2Answer, DataType, SingleMeasurement2, \
        Whole<sizeof(TrackerApi::PacketHeader)>) \
    X(OnMultiMeasurement2Answer, DataType, MultiMeasurement2, \
        Whole<sizeof(TrackerApi::PacketHeader)>) \
    X(OnProbePosAnswer, DataType, ProbePos, Whole<sizeof(TrackerApi::PacketHeader)>) \
    X(OnExitApplicationAnswer, CommandCode, ExitApplication) \
    X(OnGetSystemStatusAnswer, CommandCode, GetSystemStatus, I32<16>, I32<20>, I32<24>, I32<28>, \
        Rec12<32>, I32<44>, I32<48>, I32<52>) \
    X(OnGetTrackerStatusAnswer, CommandCode, GetTrackerStatus, I32<16>) \
    X(OnSetTemperatureRangeAnswer, CommandCode, SetTemperatureRange) \
    X(OnGetTemperatureRangeAnswer, CommandCode, GetTemperatureRange, I32<16>) \
    X(OnSetUnitsAnswer, CommandCode, SetUnits) \
    X(OnGetUnitsAnswer, CommandCode, GetUnits, UnitsRecord<16>) \
    X(OnInitializeAnswer, CommandCode, Initialize) \
    X(OnReleaseMotorsAnswer, CommandCode, ReleaseMotors) \
    X(OnActivateCameraViewAnswer, CommandCode, ActivateCameraView) \
    X(OnParkAnswer, CommandCode, Park) \
    X(OnSwitchLaserAnswer, CommandCode, SwitchLaser) \
    X(OnSetStationOrientationParamsAnswer, CommandCode, SetStationOrientationParams) \
    X(OnGetStationOrientationParamsAnswer, CommandCode, GetStationOrientationParams, Rest<16>) \
    X(OnSetTransformationParamsAnswer, CommandCode, SetTransformationParams) \
    X(OnGetTransformationParamsAnswer, CommandCode, GetTransformationParams, Rest<16>) \
    X(OnSetBoxRegionParamsAnswer, CommandCode, SetBoxRegionParams) \
    X(OnGetBoxRegionParamsAnswer, CommandCode, GetBoxRegionParams, Rest<16>) \
    X(OnSetSphereRegionParamsAnswer, CommandCode, SetSphereRegionParams) \
    X(OnGetSphereRegionParamsAnswer, CommandCode, GetSphereRegionParams, Rest<16>) \
    X(OnSetEnvironmentParamsAnswer, CommandCode, SetEnvironmentParams) \
    X(OnGetEnvironmentParamsAnswer, CommandCode, GetEnvironmentParams, Rest<16>) \
    X(OnSetRefractionParamsAnswer, CommandCode, SetRefractionParams) \
    X(OnGetRefractionParamsAnswer, CommandCode, GetRefractionParams, Rest<16>) \
    X(OnSetMeasurementModeAnswer, CommandCode, SetMeasurementMode) \
    X(OnGetMeasurementModeAnswer, CommandCode, GetMeasurementMode, I32<16>) \
    X(OnSetCoordinateSystemTypeAnswer, CommandCode, SetCoordinateSystemType) \
    X(OnGetCoordinateSystemTypeAnswer, CommandCode, GetCoordinateSystemType, I32<16>) \
    X(OnSetStationaryModeParamsAnswer, CommandCode, SetStationaryModeParams) \
    X(OnGetStationaryModeParamsAnswer, CommandCode, GetStationaryModeParams, Rest<16>) \
    X(OnSetContinuousTimeModeParamsAnswer, CommandCode, SetContinuousTimeModeParams) \
    X(OnGetContinuousTimeModeParamsAnswer, CommandCode, GetContinuousTimeModeParams, Rest<16>) \
    X(OnSetContinuousDistanceModeParamsAnswer, CommandCode, SetContinuousDistanceModeParams) \
    X(OnGetContinuousDistanceModeParamsAnswer, CommandCode, GetContinuousDistanceModeParams, \
        Rest<16>) \
    X(OnSetSphereCenterModeParamsAnswer, CommandCode, SetSphereCenterModeParams) \
    X(OnGetSphereCenterModeParamsAnswer, CommandCode, GetSphereCenterModeParams, Rest<16>) \
    X(OnSetCircleCenterModeParamsAnswer, CommandCode, SetCircleCenterModeParams) \
    X(OnGetCircleCenterModeParamsAnswer, CommandCode, GetCircleCenterModeParams, Rest<16>) \
    X(OnSetGridModeParamsAnswer, CommandCode, SetGridModeParams) \
    X(OnGetGridModeParamsAnswer, CommandCode, GetGridModeParams, Rest<16>) \
    X(OnSetReflectorAnswer, CommandCode, SetReflector) \
    X(OnGetReflectorAnswer, CommandCode, GetReflector, I32<16>) \
    X(OnGetReflectorsAnswer, CommandCode, GetReflectors, I32<16>, I32<20>, I32<24>, F64<28>, \
        Text64<36>) \
    X(OnSetSearchParamsAnswer, CommandCode, SetSearchParams) \
    X(OnGetSearchParamsAnswer, CommandCode, GetSearchParams, Rest<16>) \
    X(OnSetAdmParamsAnswer, CommandCode, SetAdmParams) \
    X(OnGetAdmParamsAnswer, CommandCode, GetAdmParams, Rest<16>) \
    X(OnSetSystemSettingsAnswer, CommandCode, SetSystemSettings) \
    X(OnGetSystemSettingsAnswer, CommandCode, GetSystemSettings, SettingsRecord<16>) \
    X(OnStartMeasurementAnswer, CommandCode, StartMeasurement) \
    X(OnStartNivelMeasurementAnswer, CommandCode, StartNivelMeasurement) \
    X(OnStopMeasurementAnswer, CommandCode, StopMeasurement) \
    X(OnChangeFaceAnswer, CommandCode, ChangeFace) \
    X(OnGoBirdBathAnswer, CommandCode, GoBirdBath) \
    X(OnGoPositionAnswer, CommandCode, GoPosition) \
    X(OnGoPositionHVDAnswer, CommandCode, GoPositionHVD) \
    X(OnPositionRelativeHVAnswer, CommandCode, PositionRelativeHV) \
    X(OnPointLaserAnswer, CommandCode, PointLaser) \
    X(OnPointLaserHVDAnswer, CommandCode, PointLaserHVD) \
    X(OnMoveHVAnswer, CommandCode, MoveHV) \
    X(OnGoNivelPositionAnswer, CommandCode, GoNivelPosition) \
    X(OnGoLastMeasuredPointAnswer, CommandCode, GoLastMeasuredPoint) \
    X(OnFindReflectorAnswer, CommandCode, FindReflector) \
    X(OnLookForTargetAnswer, CommandCode, LookForTarget, F64<16>, F64<24>) \
    X(OnGetDirectionAnswer, CommandCode, GetDirection, F64<16>, F64<24>) \
    X(OnCallOrientToGravityAnswer, CommandCode, CallOrientToGravity, F64<16>, F64<24>) \
    X(OnClearTransformationNominalPointListAnswer, CommandCode, \
        ClearTransformationNominalPointList) \
    X(OnClearTransformationActualPointListAnswer, CommandCode, ClearTransformationActualPointList) \
    X(OnAddTransformationNominalPointAnswer, CommandCode, AddTransformationNominalPoint) \
    X(OnAddTransformationActualPointAnswer, CommandCode, AddTransformationActualPoint) \
    X(OnSetTransformationInputParamsAnswer, CommandCode, SetTransformationInputParams) \
    X(OnGetTransformationInputParamsAnswer, CommandCode, GetTransformationInputParams, Rest<16>) \
    X(OnCallTransformationAnswer, CommandCode, CallTransformation, F64<16>, F64<24>, F64<32>, \
        F64<40>, F64<48>, F64<56>, F64<64>, F64<72>, F64<80>, F64<88>, F64<96>, F64<104>, \
        F64<112>, F64<120>, F64<128>, F64<136>, F64<144>) \
    X(OnGetTransformedPointsAnswer, CommandCode, GetTransformedPoints, I32<16>, F64<20>, F64<28>, \
        F64<36>, F64<44>, F64<52>, F64<60>, F64<68>, F64<76>, F64<84>, F64<92>, F64<100>, \
        F64<108>, F64<116>) \
    X(OnClearDrivePointListAnswer, CommandCode, ClearDrivePointList) \
    X(OnAddDrivePointAnswer, CommandCode, AddDrivePoint) \
    X(OnCallIntermediateCompensationAnswer, CommandCode, CallIntermediateCompensation, F64<16>, \
        F64<24>, I32<32>) \
    X(OnSetCompensationAnswer, CommandCode, SetCompensation) \
    X(OnSetStatisticModeAnswer, CommandCode, SetStatisticMode) \
    X(OnGetStatisticModeAnswer, CommandCode, GetStatisticMode, I32<16>, I32<20>) \
    X(OnSetCameraParamsAnswer, CommandCode, SetCameraParams) \
    X(OnGetCameraParamsAnswer, CommandCode, GetCameraParams, Rest<16>) \
    X(OnGetStillImageAnswer, CommandCode, GetStillImage, I32<16>, I32<20>, Rest<24>) \
    X(OnGetCompensationAnswer, CommandCode, GetCompensation, I32<16>) \
    X(OnGetCompensationsAnswer, CommandCode, GetCompensations, I32<16>, I32<20>, Text64<24>, \
        Bytes256<88>, Text64<344>, Bool<408>) \
    X(OnGetCompensations2Answer, CommandCode, GetCompensations2, I32<16>, I32<20>, Text64<24>, \
        Bytes256<88>, Text64<344>, Bytes256<408>, Bool<664>, Bool<668>) \
    X(OnCheckBirdBathAnswer, CommandCode, CheckBirdBath, F64<16>, F64<24>, F64<32>, F64<40>, \
        F64<48>, F64<56>) \
    X(OnGetTrackerDiagnosticsAnswer, CommandCode, GetTrackerDiagnostics, F64<16>, F64<24>, \
        F64<32>, F64<40>, F64<48>, F64<56>, F64<64>, F64<72>, F64<80>, F64<88>, I32<96>, \
        F64<100>, I32<108>, I32<112>) \
    X(OnGetADMInfoAnswer, CommandCode, GetADMInfo, I32<16>, I32<20>, I32<24>) \
    X(OnGetTPInfoAnswer, CommandCode, GetTPInfo, I32<16>, I32<20>, I32<24>, I32<28>, I32<32>, \
        I32<36>, I32<40>, I32<44>, I32<48>, I32<52>) \
    X(OnGetNivelInfoAnswer, CommandCode, GetNivelInfo, I32<16>, I32<20>, I32<24>) \
    X(OnSetLaserOnTimerAnswer, CommandCode, SetLaserOnTimer) \
    X(OnGetLaserOnTimerAnswer, CommandCode, GetLaserOnTimer, I32<16>, I32<20>) \
    X(OnGoBirdBath2Answer, CommandCode, GoBirdBath2) \
    X(OnConvertDisplayCoordinatesAnswer, CommandCode, ConvertDisplayCoordinates, F64<16>, \
        F64<24>, F64<32>) \
    X(OnSetTriggerSourceAnswer, CommandCode, SetTriggerSource) \
    X(OnGetTriggerSourceAnswer, CommandCode, GetTriggerSource, I32<16>) \
    X(OnGetFaceAnswer, CommandCode, GetFace, I32<16>) \
    X(OnGetCamerasAnswer, CommandCode, GetCameras, I32<20>, I32<24>, I32<28>, Text64<32>, \
        Rest<96>, I32<16>) \
    X(OnGetCameraAnswer, CommandCode, GetCamera, I32<16>, Bool<20>) \
    X(OnSetMeasurementCameraModeAnswer, CommandCode, SetMeasurementCameraMode) \
    X(OnGetMeasurementCameraModeAnswer, CommandCode, GetMeasurementCameraMode, I32<16>) \
    X(OnGetProbesAnswer, CommandCode, GetProbes, I32<20>, I32<24>, I32<28>, I32<32>, Text64<36>, \
        Rest<100>, I32<16>) \
    X(OnGetProbeAnswer, CommandCode, GetProbe, I32<16>) \
    X(OnGetTipAdaptersAnswer, CommandCode, GetTipAdapters, I32<20>, I32<24>, I32<28>, I32<32>, \
        I32<36>, F64<40>, F64<48>, Text64<56>, Rest<120>, I32<16>) \
    X(OnGetTipAdpaterAnswer, CommandCode, GetTipAdpater, I32<16>, I32<20>) \
    X(OnGetCamToTrackerCompensationsAnswer, CommandCode, GetCamToTrackerCompensations, I32<20>, \
        I32<24>, I32<28>, Bool<32>, I32<36>, Text64<40>, Rest<104>, I32<16>) \
    X(OnGetCamToTrackerCompensationAnswer, CommandCode, GetCamToTrackerCompensation, I32<16>) \
    X(OnSetCamToTrackerCompensationAnswer, CommandCode, SetCamToTrackerCompensation) \
    X(OnGetProbeCompensationsAnswer, CommandCode, GetProbeCompensations, I32<20>, I32<24>, \
        I32<28>, Bool<32>, Bool<36>, Bool<40>, Text64<44>, Rest<108>, I32<16>) \
    X(OnGetProbeCompensationAnswer, CommandCode, GetProbeCompensation, I32<16>) \
    X(OnSetProbeCompensationAnswer, CommandCode, SetProbeCompensation) \
    X(OnGetTipToProbeCompensationsAnswer, CommandCode, GetTipToProbeCompensations, I32<20>, \
        I32<24>, I32<28>, I32<32>, Bool<36>, Text64<40>, Rest<104>, I32<16>) \
    X(OnGetTipToProbeCompensationAnswer, CommandCode, GetTipToProbeCompensation, I32<16>) \
    X(OnSetExternTriggerParamsAnswer, CommandCode, SetExternTriggerParams) \
    X(OnGetExternTriggerParamsAnswer, CommandCode, GetExternTriggerParams, I32<16>, I32<20>, \
        I32<24>, I32<28>) \
    X(OnGetErrorEllipsoidAnswer, CommandCode, GetErrorEllipsoid, F64<16>, F64<24>, F64<32>, \
        F64<40>, F64<48>, F64<56>) \
    X(OnGetMeasurementCameraInfoAnswer, CommandCode, GetMeasurementCameraInfo, I32<16>, I32<20>, \
        I32<24>, I32<28>, Text64<32>, I32<96>, I32<100>, I32<104>, I32<108>, I32<112>, F64<116>, \
        F64<124>, I32<132>, I32<136>, F64<140>, F64<148>, I32<156>) \
    X(OnGetMeasurementProbeInfoAnswer, CommandCode, GetMeasurementProbeInfo, I32<16>, I32<20>, \
        I32<24>, I32<28>, I32<32>, I32<36>, I32<40>, I32<44>, I32<48>, I32<52>, Bool<56>, \
        I32<60>, I32<64>, I32<68>) \
    X(OnSetLongSystemParamAnswer, CommandCode, SetLongSystemParam) \
    X(OnGetLongSystemParamAnswer, CommandCode, GetLongSystemParam, I32<20>) \
    X(OnGetMeasurementStatusInfoAnswer, CommandCode, GetMeasurementStatusInfo, I32<20>) \
    X(OnGetCurrentPrismPositionAnswer, CommandCode, GetCurrentPrismPosition, F64<16>, F64<24>, \
        F64<32>) \
    X(OnSetDoubleSystemParamAnswer, CommandCode, SetDoubleSystemParam) \
    X(OnGetDoubleSystemParamAnswer, CommandCode, GetDoubleSystemParam, F64<20>) \
    X(OnGetObjectTemperatureAnswer, CommandCode, GetObjectTemperature, F64<16>) \
    X(OnGetTriggerBoardInfoAnswer, CommandCode, GetTriggerBoardInfo, I32<16>, I32<20>, I32<24>, \
        I32<28>) \
    X(OnGetOverviewCameraInfoAnswer, CommandCode, GetOverviewCameraInfo, I32<16>, Text64<20>, \
        Bool<84>, F64<88>, F64<96>, F64<104>, Bool<112>, Bool<116>) \
    X(OnClearCommandQueueAnswer, CommandCode, ClearCommandQueue) \
    X(OnGetADMInfo2Answer, CommandCode, GetADMInfo2, I32<16>, Text64<20>, I32<84>, I32<88>, \
        I32<92>, F64<96>, F64<104>, I32<112>, F64<116>) \
    X(OnGetTrackerInfoAnswer, CommandCode, GetTrackerInfo, I32<16>, Text64<20>, I32<84>, I32<88>, \
        Bool<92>, Bool<96>, Bool<100>, F64<104>, F64<112>, F64<120>, I32<128>, I32<132>, \
        F64<136>, F64<144>, I32<152>, I32<156>, I32<160>) \
    X(OnGetNivelInfo2, CommandCode, GetNivelInfo2, I32<16>, Text64<20>, I32<84>, I32<88>, \
        I32<92>, F64<96>, F64<104>, F64<112>) \
    X(OnRestoreStartupConditionsAnswer, CommandCode, RestoreStartupConditions) \
    X(OnGetTipToProbeCompensations2Answer, CommandCode, GetTipToProbeCompensations2, I32<20>, \
        I32<24>, I32<28>, I32<32>, Bool<36>, I32<40>, Text64<44>, Bytes256<108>, Rest<364>, \
        I32<16>) \
    X(OnSetTipAdapterAnswer, CommandCode, SetTipAdapter) \
    X(OnGetATRInfoAnswer, CommandCode, GetATRInfo, I32<16>, Text64<20>, I32<84>, I32<88>, \
        I32<92>, I32<96>, I32<100>, I32<104>, F64<108>, F64<116>, F64<124>, F64<132>) \
    X(OnGetMeteoStationInfoAnswer, CommandCode, GetMeteoStationInfo, I32<16>, Text64<20>, \
        I32<84>, I32<88>) \
    X(OnGetATInfoAnswer, CommandCode, GetATInfo, I32<16>, Text64<20>, I32<84>, I32<88>, I32<92>, \
        I32<96>, I32<100>, I32<104>, I32<108>, I32<112>, I32<116>, I32<120>, I32<124>, I32<128>, \
        I32<132>, F64<136>, F64<144>, F64<152>, F64<160>, F64<168>, F64<176>) \
    X(OnGetModelInfoAnswer, CommandCode, GetATInfo, I32<16>, Text64<20>, I32<84>, I32<88>, \
        I32<92>, I32<96>, I32<100>, I32<104>, I32<108>, I32<112>, I32<116>, I32<120>, I32<124>, \
        I32<128>, I32<132>, F64<136>, F64<144>, F64<152>, F64<160>, F64<168>, F64<176>) \
    X(OnGetSystemSoftwareVersionAnswer, CommandCode, GetSystemSoftwareVersion, Rest<16>) \
    X(OnSystemPowerDownAnswer, CommandCode, SystemPowerDown)
// clang-format on
