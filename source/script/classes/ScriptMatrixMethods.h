/*
 * Holds the script methods that Matrix3 and Matrix4 share, generated from the matrix type, its
 * size and its class descriptor. Each instance owns a heap copy through nScriptValueStorage. Each
 * method first fetches "this" through the descriptor's tag and answers SQ_ERROR when that fails,
 * because the fetch has already raised the error. Element keys go through MatrixElementOfKey and
 * row or column indices through MatrixLineIndex, both negative when out of range. The script's
 * "row" and "column" are swapped relative to the Matrix's own GetRow and SetRow.
 */
#pragma once

#include "script/classes/ScriptClassValue.h"
#include "script/classes/ScriptMatrixKeys.h"
#include "script/classes/ScriptVector.h"

// The methods that Matrix3 and Matrix4 share, for a row-major Size x Size matrix class.
template <typename Matrix, int Size, const nScriptClassDescriptor& Class>
struct nScriptMatrixMethods
{
    using Storage = nScriptValueStorage<Matrix, MemCategoryMatrix>;

    // Null after GetThis has raised the error.
    static Matrix* This(HSQUIRRELVM vm) { return GetThis<Matrix>(vm, Class); }

    // No argument: identity; Size vectors: the columns; Size * Size numbers: the elements column
    // by column.
    static SQInteger Construct(HSQUIRRELVM vm, const char* countError, const char* parameterError)
    {
        // Storage::Construct does not check the tag, so the constructor checks "this" first.
        if (!IsClassInstance(vm, 1, Class))
            return sq_throwerror(vm, "Invalid instance type");
        // Minus one for "this".
        const SQInteger count = sq_gettop(vm) - 1;
        Matrix value;
        if (count == Size)
        {
            for (int column = 0; column < Size; ++column)
            {
                const nVector* vector = GetVectorInstance(vm, 2 + column);
                if (!vector)
                    return sq_throwerror(vm, parameterError);
                value.SetColumn(column, *vector);
            }
        }
        else if (count == Size * Size)
        {
            // Arguments that are not numbers are read as 0.
            for (int i = 0; i < Size * Size; ++i)
                value.m[(i % Size) * Size + i / Size] = ScriptFloatAt(vm, 2 + i);
        }
        else if (count != 0)
        {
            return sq_throwerror(vm, countError);
        }
        // The value is complete before it is stored, so a bad argument leaves the instance
        // untouched. A constructor run again on an instance reuses the copy it already holds.
        Matrix* self = Storage::Construct(vm);
        *self = value;
        return 0;
    }

    static SQInteger Get(HSQUIRRELVM vm)
    {
        const Matrix* self = This(vm);
        if (!self)
            return SQ_ERROR;
        const int element = MatrixElementOfKey(vm, Size);
        if (element < 0)
            return sq_throwerror(vm, "Index out of range");
        sq_pushfloat(vm, self->m[element]);
        return 1;
    }

    static SQInteger Set(HSQUIRRELVM vm)
    {
        Matrix* self = This(vm);
        if (!self)
            return SQ_ERROR;
        const int element = MatrixElementOfKey(vm, Size);
        if (element < 0)
            return sq_throwerror(vm, "Index out of range");
        // For "_set" the stack holds this, the key and then the new value, at index 3.
        self->m[element] = ScriptFloatAt(vm, 3);
        return 0;
    }

    static SQInteger Multiply(HSQUIRRELVM vm)
    {
        const Matrix* self = This(vm);
        // The argument is fetched only when "this" succeeded, so at most one error is raised;
        // either failure answers SQ_ERROR.
        const Matrix* other = self ? GetArgument<Matrix>(vm, 2, Class) : nullptr;
        if (!other)
            return SQ_ERROR;
        // The product becomes a new instance. A std::bad_alloc passes on, and any other failed
        // push raises "Internal failure".
        return Storage::Push(vm, Class, *self * *other) ? 1 : sq_throwerror(vm, "Internal failure");
    }

    static SQInteger TypeOf(HSQUIRRELVM vm)
    {
        sq_pushstring(vm, Class.name, -1);
        return 1;
    }

    // Script "rows" are the matrix's columns, its axes, read as points; script "columns" are the
    // matrix's rows. A vector written keeps w at 1 where the matrix has a fourth row.
    static SQInteger GetRow(HSQUIRRELVM vm)
    {
        int line = 0;
        const Matrix* self = WithLine(vm, line);
        return self ? PushVectorResult(vm, nVector(self->m[line], self->m[line + Size], self->m[line + 2 * Size]))
                    : SQ_ERROR;
    }

    static SQInteger SetRow(HSQUIRRELVM vm) { return SetLine(vm, &Matrix::SetColumn); }

    static SQInteger GetColumn(HSQUIRRELVM vm)
    {
        int line = 0;
        const Matrix* self = WithLine(vm, line);
        return self ? PushVectorResult(vm, self->GetRow(line)) : SQ_ERROR;
    }

    static SQInteger SetColumn(HSQUIRRELVM vm) { return SetLine(vm, &Matrix::SetRow); }

    // The member pointer picks Matrix::SetColumn for a script row or Matrix::SetRow for a script
    // column.
    static SQInteger SetLine(HSQUIRRELVM vm, void (Matrix::*set)(int, const nVector&))
    {
        int line = 0;
        const nVector* vector = nullptr;
        Matrix* self = WithLineAndVector(vm, line, vector);
        if (!self)
            return SQ_ERROR;
        (self->*set)(line, nVector(vector->x, vector->y, vector->z, 1.0f));
        return 0;
    }

    static bool Push(HSQUIRRELVM vm, const Matrix& value) { return Storage::Push(vm, Class, value); }
    // Unlike This, this raises no error and answers null for a value of another class.
    static Matrix* Instance(HSQUIRRELVM vm, SQInteger index)
    {
        return static_cast<Matrix*>(GetClassInstanceValue(vm, index, Class));
    }

    // The matrix and the row or column index at stack index 2; null after the runtime error.
    static Matrix* WithLine(HSQUIRRELVM vm, int& line)
    {
        Matrix* self = This(vm);
        if (!self)
            return nullptr;
        line = MatrixLineIndex(vm, Size);
        if (line < 0)
        {
            sq_throwerror(vm, "Index out of range");
            return nullptr;
        }
        return self;
    }

    // With the vector argument at stack index 3 too.
    static Matrix* WithLineAndVector(HSQUIRRELVM vm, int& line, const nVector*& vector)
    {
        Matrix* self = WithLine(vm, line);
        // GetArgument raises the error itself when index 3 is not a vector.
        vector = self ? GetArgument<nVector>(vm, 3, VectorClass) : nullptr;
        return vector ? self : nullptr;
    }
};
