-- Rules the package generator runs (its -L file) before it reads a package.
--
-- Every number a script hands to an integer parameter or field goes through one
-- conversion (Nx::LuaToNative, script/BindingSupport.h): the generator's own
-- cast of a double to a narrow integer is undefined outside the type's range,
-- where scripts expect truncation toward zero and the low bits kept.
--
-- Constructions, operators, conversions and indexing go through the templates
-- of script/BindingSupport.h, which use the native class's own constructor or
-- operator when it has one; a package may give a class script-only forms (a
-- constructor the engine type lacks, an operator on a plain number, a checked
-- index) as overloads next to its native types, without touching them.
--
-- The generator writes its output in many small pieces, so the text is kept
-- back and rewritten as a whole once the package has been written. (The
-- generator's loader gives every vararg function the table arg, and rewrites
-- any other use of the vararg expression.)

local kept = nil
local plainWrite = write

function write(...)
    if kept and type(arg[1]) ~= "userdata" and _OUTPUT == kept.file then
        for i = 1, arg.n do
            kept.pieces[#kept.pieces + 1] = tostring(arg[i])
        end
        return true
    end
    return plainWrite(unpack(arg, 1, arg.n))
end

function pre_output_hook(package)
    kept = { file = _OUTPUT, pieces = {} }
end

-- ((T)  tolua_tonumber(tolua_S,2,0)) -> (Nx::LuaToNative< T >(tolua_tonumber(tolua_S,2,0)))
local function convertNumbers(text)
    local count
    text, count = string.gsub(text, "%(%(([%w_:%s]-)%)%s*(tolua_to%a*number)(%b())%)",
        function(ctype, fn, args)
            ctype = string.gsub(ctype, "^%s+", "")
            ctype = string.gsub(ctype, "%s+$", "")
            return "(Nx::LuaToNative< " .. ctype .. " >(" .. fn .. args .. "))"
        end)
    return text
end

local operatorNames = {
    ["+"] = "ScriptAdd", ["-"] = "ScriptSub", ["*"] = "ScriptMul", ["/"] = "ScriptDiv",
    ["=="] = "ScriptEqual", ["<"] = "ScriptLess", ["<="] = "ScriptLessEqual",
}

local function routeThroughTemplates(text)
    -- Mtolua_new((T)(args)) -> Nx::ScriptNew< T >(args)
    text = string.gsub(text, "Mtolua_new%(%(([^()]-)%)(%b())%)", "Nx::ScriptNew< %1 >%2")
    -- self->operator T() -> Nx::ScriptConvert< T >(*self)
    text = string.gsub(text, "self%->operator%s+([%w_:]+)%(%)", "Nx::ScriptConvert< %1 >(*self)")
    -- self->operator[](i) -> Nx::ScriptIndex(tolua_S,*self,i)
    text = string.gsub(text, "self%->operator%[%](%b())",
        function(args)
            return "Nx::ScriptIndex(tolua_S,*self," .. string.sub(args, 2, -1)
        end)
    -- self->operator+(x) -> Nx::ScriptAdd(*self,x); self->operator-() -> Nx::ScriptNegate(*self)
    text = string.gsub(text, "self%->operator([%+%-%*/=<]+)(%b())",
        function(op, args)
            if args == "()" then
                if op == "-" then
                    return "Nx::ScriptNegate(*self)"
                end
                error("#package rules: unary operator" .. op .. " is not supported")
            end
            local name = operatorNames[op]
            if not name then
                error("#package rules: operator" .. op .. " is not supported")
            end
            return "Nx::" .. name .. "(*self," .. string.sub(args, 2, -1)
        end)
    return text
end

function post_output_hook(package)
    local text = table.concat(kept.pieces)
    local file = kept.file
    kept = nil
    text = string.gsub(text, '#include "tolua%+%+%.h"\n',
        '#include "tolua++.h"\n#include "script/BindingSupport.h"\n', 1)
    -- The same package gives the same bytes (no date), so the compiler cache
    -- shares its objects.
    text = string.gsub(text, "(Generated automatically by [^\n]-) on [^\n]*", "%1.", 1)
    text = convertNumbers(text)
    text = routeThroughTemplates(text)
    -- A number conversion the rule above did not recognise would keep the
    -- generator's plain cast: refuse the package instead.
    local left = string.match(text, "%([^()]*%)%s*tolua_to%a*number%b()")
    if left then
        error("#package rules: number conversion left unconverted: " .. left)
    end
    plainWrite(file, text)
end
