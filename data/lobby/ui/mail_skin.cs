//NxA

Root
{
	Skin = "Mail"
	{
		Texture = "ui/mail_skin.png"
		Face = "MailItemBackground: Even"
		{
			Position = 2 2
			Size = 12 12
			Border = 0
		}
		Face = "MailItemBackground: Hover"
		{
			Position = 18 2
			Size = 12 12
			Border = 0
		}
		Face = "Text:IsAttach"
		{
			Position = 34 2
			Size = 12 12
			Border = 0
		}
		Face = "Text:IsRead"
		{
			Position = 50 2
			Size = 12 12
			Border = 0
		}
		Face = "Text:UnRead"
		{
			Position = 66 2
			Size = 12 12
			Border = 0
		}
		Face = "Slider: Full"
		{
			Position = 82 2
			Size = 12 12
			Border = 0
		}
		Face = "Slider: Empty"
		{
			Position = 98 2
			Size = 12 12
			Border = 0
		}
		Face = "Slider: Knob"
		{
			Position = 114 2
			Size = 12 12
			Border = 0
		}
	}
}
