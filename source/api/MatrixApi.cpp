/*
 * Gives scripts four free functions that turn directions, Euler angles and transform parts into
 * Matrix3, Matrix4 or Vector results. Each reads its arguments from position 2 on and raises an
 * error when an argument is not the expected point or matrix. Each pushes a new script object and
 * raises an error if that object cannot be made.
 */
#include "api/ScriptApiGroups.h"
#include "core/math/nMatrix3.h"
#include "core/math/nMatrix4.h"
#include "core/math/nVector.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/classes/ScriptMatrix.h"
#include "script/classes/ScriptVector.h"

namespace
{
// YXZ is the fixed order EulerFromDirection converts with; accepted orders run from 0 to
// EulerOrderCount - 1.
constexpr uint32_t EulerOrderYXZ = 4;
constexpr uint32_t EulerOrderCount = 7;

SQInteger PushMatrix3Result(HSQUIRRELVM vm, const nMatrix3& matrix)
{
    return PushMatrix3(vm, matrix) ? 1 : sq_throwerror(vm, "Failed to create Matrix3 instance.");
}

SQInteger PushMatrix4Result(HSQUIRRELVM vm, const nMatrix4& matrix)
{
    return PushMatrix4(vm, matrix) ? 1 : sq_throwerror(vm, "Failed to create Matrix4 instance.");
}

SQInteger RotationMatrixFromDirection(HSQUIRRELVM vm)
{
    nVector direction;
    if (!GetPointArg(vm, 2, direction))
        return SQ_ERROR;
    return PushMatrix3Result(vm, nMatrix3::FromDirection(direction));
}

SQInteger EulerFromDirection(HSQUIRRELVM vm)
{
    nVector direction;
    if (!GetPointArg(vm, 2, direction))
        return SQ_ERROR;
    // Builds the rotation that faces the direction, then reads it back as angles in YXZ order.
    return PushVectorResult(vm, nMatrix3::FromDirection(direction).ToEuler(EulerOrderYXZ));
}

SQInteger MatrixToEuler(HSQUIRRELVM vm)
{
    nMatrix3 rotation;
    if (!GetMatrix3Arg(vm, 2, rotation))
        return SQ_ERROR;
    // The order at 3 is passed on as given, without a range check.
    const int32_t order = ScriptArgs(vm).GetInt(3);
    return PushVectorResult(vm, rotation.ToEuler(static_cast<uint32_t>(order)));
}

// The composition's fourth input is its rotation order, carried in the fourth vector's x
// (RotationOrder* codes); a value that is no order gives the identity rotation, as an unknown
// order code does.
uint32_t RotationOrderOf(const nVector& fourth)
{
    // For example, an x of 2.7 gives order 2, while 7, -1 or NaN give EulerOrderCount; NaN fails
    // both comparisons.
    return fourth.x >= 0.0f && fourth.x < static_cast<float>(EulerOrderCount)
               ? static_cast<uint32_t>(fourth.x)
               : EulerOrderCount;
}

SQInteger TransformationMatrix(HSQUIRRELVM vm)
{
    nVector position, angles, scale, fourth;
    if (!GetPointArg(vm, 2, position) || !GetPointArg(vm, 3, angles) || !GetPointArg(vm, 4, scale) ||
        !GetPointArg(vm, 5, fourth))
        return SQ_ERROR;
    // Only the fourth vector's x is read; its y, z and w are ignored.
    return PushMatrix4Result(vm, nMatrix4::ComposeEuler(position, angles, scale, RotationOrderOf(fourth)));
}

const nNativeEntry MatrixNatives[] = {
    {"RotationMatrixFromDirection", RotationMatrixFromDirection, ".x"},
    {"EulerFromDirection", EulerFromDirection, ".x"},
    {"MatrixToEuler", MatrixToEuler, ".xi"},
    {"TransformationMatrix", TransformationMatrix, ".xxxx"},
};
} // namespace

void RegisterMatrixApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, MatrixNatives);
}
