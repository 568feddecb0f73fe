//NxA

Root
{
	Skin = "Lobby"
	{
		Texture = "ui/lobby_skin.png"
		Face = "Window: Background"
		{
			Position = 0 0
			Size = 32 32
			Border = 6
		}
		Face = "Window: Titlebar"
		{
			Position = 32 0
			Size = 32 32
			Border = 4
		}
		Face = "Button: Enabled"
		{
			Position = 64 0
			Size = 32 16
			Border = 4
		}
		Face = "Button: Highlighted"
		{
			Position = 64 16
			Size = 32 16
			Border = 4
		}
		Face = "Button: Pressed"
		{
			Position = 96 0
			Size = 32 16
			Border = 4
		}
		Face = "Button: Disabled"
		{
			Position = 96 16
			Size = 32 16
			Border = 4
		}
		Face = "Input"
		{
			Position = 0 32
			Size = 32 16
			Border = 2
		}
		Face = "Checkbox: Unchecked"
		{
			Position = 32 32
			Size = 16 16
			Border = 0
		}
		Face = "Checkbox: Highlighted"
		{
			Position = 32 32
			Size = 16 16
			Border = 0
		}
		Face = "Checkbox: Checked"
		{
			Position = 48 32
			Size = 16 16
			Border = 0
		}
		Face = "Checkbox: Disabled"
		{
			Position = 32 32
			Size = 16 16
			Border = 0
		}
		Face = "Shade"
		{
			Position = 66 34
			Size = 12 12
			Border = 0
		}
		Face = "Progress"
		{
			Position = 0 0
			Size = 32 32
			Border = 6
		}
		Face = "Icon_Critical"
		{
			Position = 0 64
			Size = 32 32
			Border = 0
		}
		Face = "Icon_Information"
		{
			Position = 32 64
			Size = 32 32
			Border = 0
		}
		Face = "Icon_Question"
		{
			Position = 64 64
			Size = 32 32
			Border = 0
		}
		Face = "Icon_Warning"
		{
			Position = 96 64
			Size = 32 32
			Border = 0
		}
		Face = "Icon_Error"
		{
			Position = 128 64
			Size = 32 32
			Border = 0
		}
	}
	Skin = "Lobby Tip"
	{
		Texture = "ui/lobby_skin.png"
		Face = "Window: Background"
		{
			Position = 32 0
			Size = 32 32
			Border = 4
		}
		Face = "Counts"
		{
			Position = 160 32
			Size = 32 32
			Border = 4
		}
	}
	Skin = "Lobby Slider"
	{
		Texture = "ui/lobby_skin.png"
		Face = "Button: Enabled"
		{
			Position = 162 2
			Size = 16 16
			Border = 0
		}
		Face = "Button: Highlighted"
		{
			Position = 182 2
			Size = 16 16
			Border = 0
		}
		Face = "Button: Pressed"
		{
			Position = 202 2
			Size = 16 16
			Border = 0
		}
		Face = "Button: Disabled"
		{
			Position = 222 2
			Size = 16 16
			Border = 0
		}
		Face = "Slider: Full"
		{
			Position = 130 2
			Size = 12 12
			Border = 0
		}
		Face = "Slider: Empty"
		{
			Position = 146 2
			Size = 12 12
			Border = 0
		}
		Face = "Slider: Knob"
		{
			Position = 130 18
			Size = 12 12
			Border = 0
		}
	}
}
