// Script-side value classes that natives build member by member.

class MinMax
{
	min = null;
	max = null;

	// Natives call it without corners and then set the members of each: every box needs vectors
	// of its own. Given corners are copied, as a Vector passed to a native is.
	constructor(min = null, max = null)
	{
		this.min = min == null ? Vector() : Vector(min);
		this.max = max == null ? Vector() : Vector(max);
	}
}

class Rect
{
	sx = 0.0;
	sy = 0.0;
	ex = 0.0;
	ey = 0.0;

	// Natives make bare instances and set the members themselves, always as floats.
	constructor(sx = 0.0, sy = 0.0, ex = 0.0, ey = 0.0)
	{
		this.sx = sx.tofloat();
		this.sy = sy.tofloat();
		this.ex = ex.tofloat();
		this.ey = ey.tofloat();
	}
}
